// Window sizes remembered across runs in "kuv-windows.txt" in the
// configuration directory: one line per window key of six tab-separated
// fields (key, x, y, width, height, maximised "1"/"0").
//
// GTK 4 gives applications no window positions, so only the size and the
// maximised flag are kept; x and y are written as 0 and ignored on reading.
// Lines that do not parse are skipped by `restore` and kept by `save`, so a
// damaged or hand-written line survives.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kuv::frames {

struct RememberedFrame {
    double width = 0;
    double height = 0;
    bool maximized = false;
    friend bool operator==(const RememberedFrame&, const RememberedFrame&) = default;
};

inline constexpr std::string_view kFileName = "kuv-windows.txt";

// Replaces the key's line with a new one at the end of the file, written in
// one write with mode 0600 into a directory created 0700. Failures are
// logged at debug level, never reported. A key holding a tab or a line feed
// is not saved: it would read back as another key, so its line would never be
// replaced and the file would grow on every save.
void save(std::string_view key, const RememberedFrame& frame);

// The first line that parses and carries the key, byte for byte.
std::optional<RememberedFrame> restore(std::string_view key);

// The file's lines (a carriage return before a line feed dropped), whatever
// bytes they hold; empty without a configuration directory or a readable file.
std::vector<std::string> load_lines();

// The key and frame of one line. A line that is not UTF-8 does not parse, nor
// does a width or height that is not a finite number above zero, so no window
// of an invalid size is made.
std::optional<std::pair<std::string, RememberedFrame>> parse_line(std::string_view line);

// A number in the file's notation: plain decimal, the fewest digits that
// read back exactly, no fraction when integral.
std::string format_number(double value);

} // namespace kuv::frames
