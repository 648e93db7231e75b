/*
 * Remembers window sizes in a text file in the configuration directory, one line per window key. A
 * line holds six fields parted by tabs: the key, two zeros, width, height and the maximised flag.
 * Restoring reads the file and takes the first valid line with the key; saving reads it too,
 * leaves out the lines of that key and writes everything back with the new line last. Nothing is
 * cached between calls, and failures to open or write the file are only logged at debug level.
 */
#include <kuv/base/app_dirs.hpp>
#include <kuv/base/decimal.hpp>
#include <kuv/base/log.hpp>
#include <kuv/base/utf8.hpp>
#include <kuv/window/window_frames.hpp>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kuv::frames {
namespace {

constexpr std::string_view kLogTarget = "kuv_core::frames";

std::optional<std::filesystem::path> file_path() {
    auto dir = config_dir();
    if (!dir) return std::nullopt;
    return *dir / kFileName;
}

// Empty fields are kept, so "a\t\tb" gives three and an empty line gives one. The views point into
// `line` and must not outlive it.
std::vector<std::string_view> split_tabs(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const auto tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

bool is_usable_length(double value) { return std::isfinite(value) && value > 0; }

std::string format_line(std::string_view key, const RememberedFrame& frame) {
    std::string line(key);
    // The zeros fill the two position fields, which parse_line requires but does not return. Key
    // "main" at 800 by 600, maximised, becomes "main\t0\t0\t800\t600\t1".
    for (double value : {0.0, 0.0, frame.width, frame.height}) {
        line += '\t';
        line += format_number(value);
    }
    line += frame.maximized ? "\t1" : "\t0";
    return line;
}

void write_all(const std::filesystem::path& path, std::string_view text) {
    // Opening empties the file, so the text to keep must have been read before. The mode applies
    // only when the file is created here.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        log::debug(kLogTarget, "remembered window frame not saved: {}", std::strerror(errno));
        return;
    }
    while (!text.empty()) {
        const auto written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            log::debug(kLogTarget, "remembered window frame not saved: {}", std::strerror(errno));
            break;
        }
        // A write may take only part of the text; the loop goes on with the rest.
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    ::close(fd);
}

std::optional<std::string> read_all(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    std::array<char, 4096> buffer{};
    for (;;) {
        const auto got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        // Zero is the end of the file and returns the text, which is empty for an empty file; a
        // negative result is an error and returns nothing.
        if (got <= 0) {
            ::close(fd);
            if (got < 0) return std::nullopt;
            return text;
        }
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

} // namespace

std::string format_number(double value) {
    // Fixed notation never uses an exponent, so the largest double needs 309 digits before the
    // point; 400 characters hold that and the longest small fractions. The output does not depend
    // on the locale: 1.5 is always written with a point.
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    return std::string(buffer.data(), result.ptr);
}

std::vector<std::string> load_lines() {
    std::vector<std::string> lines;
    const auto path = file_path();
    if (!path) return lines;
    const auto text = read_all(*path);
    // Text is checked line by line, so one damaged line leaves the others
    // readable and is itself kept by the next save.
    if (!text) return lines;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const auto feed = rest.find('\n');
        auto line = rest.substr(0, feed);
        // Only a carriage return before a line feed is dropped: "a\r\nb\r" gives "a" and "b\r".
        if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.emplace_back(line);
        // A line feed at the very end adds no empty last line, since `rest` is then empty.
        if (feed == std::string_view::npos) break;
        rest.remove_prefix(feed + 1);
    }
    return lines;
}

std::optional<std::pair<std::string, RememberedFrame>> parse_line(std::string_view line) {
    if (!utf8::is_valid(line)) return std::nullopt;
    const auto fields = split_tabs(line);
    // Fields after the sixth are ignored.
    if (fields.size() < 6) return std::nullopt;
    std::array<double, 4> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const auto number = parse_decimal(fields[i + 1]);
        if (!number) return std::nullopt;
        numbers[i] = *number;
    }
    // Not-a-number and infinite lengths would give a window of no valid size.
    if (!is_usable_length(numbers[2]) || !is_usable_length(numbers[3])) return std::nullopt;
    // Any flag other than "1" reads as not maximised.
    return std::pair{std::string(fields[0]), RememberedFrame{numbers[2], numbers[3], fields[5] == "1"}};
}

std::optional<RememberedFrame> restore(std::string_view key) {
    for (const auto& line : load_lines()) {
        auto parsed = parse_line(line);
        if (parsed && parsed->first == key) return parsed->second;
    }
    return std::nullopt;
}

void save(std::string_view key, const RememberedFrame& frame) {
    // Such a key would be read back as another key, so its old line would
    // never be replaced and the file would grow on every save.
    if (key.find_first_of("\t\n") != std::string_view::npos) {
        log::debug(kLogTarget, "remembered window frame not saved: the window key holds a tab or a line feed");
        return;
    }
    const auto path = file_path();
    if (!path) return;
    std::string text;
    for (const auto& line : load_lines()) {
        const auto parsed = parse_line(line);
        // Every valid line with the key goes, so duplicates shrink to the one appended below.
        if (parsed && parsed->first == key) continue;
        text += line;
        text += '\n';
    }
    text += format_line(key, frame);
    text += '\n';
    if (!create_private_dirs(path->parent_path())) return;
    write_all(*path, text);
}

} // namespace kuv::frames
