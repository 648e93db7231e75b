// The process-wide logging facility.
//
// A record has a level, a target (the module path of the component, such as
// "kuv_core::lifecycle") and a message. A line on standard error reads
//   "WARN  kuv_core::frames: could not save window frames"
// with only the five-character level field coloured when the terminal
// conventions allow. The threshold comes from KUV_LOG (init_logger).
//
//   kuv::log::warn("kuv_reactive", "effect re-ran {} times", count);
//
// A record above the threshold costs one comparison: its message is never
// formatted.
//
// Logging lives in the base library because libraries below the framework
// core log too (the reactive runtime among them). Records reach standard
// error only once init_logger has installed the logger; until then they are
// dropped (tests observe them through Capture).
#pragma once

#include <kuv/base/env.hpp>

#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kuv::log {

enum class Level : std::uint8_t { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

// Chooses the threshold from KUV_LOG and installs the standard-error logger
// (the first installation wins; the threshold is chosen on every call).
void init_logger();

Level threshold();
void set_threshold(Level level);

// True when a record of this level passes the threshold.
bool enabled(Level level);

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE".
std::string_view level_name(Level level);

// The line text without colour or line feed: padded level, blank, target, ": ",
// message. The message's control characters (C0, DEL, C1) are escaped, a line
// feed as "\n", an escape as "\u{1b}", and a byte that is not UTF-8 as "\xff",
// so outside text in a message can neither break the line nor reach the
// terminal as a command.
std::string format_line(Level level, std::string_view target, std::string_view message);

// The terminal-colour conventions (NO_COLOR, CLICOLOR_FORCE, CLICOLOR, TERM, CI).
bool colour_allowed(const env::Reader& env, bool stderr_is_terminal);

// Emits one record that already passed the threshold.
void write(Level level, std::string_view target, std::string_view message);

template <class... Args>
void emit(Level level, std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    if (!enabled(level)) return;
    write(level, target, fmt::format(format, std::forward<Args>(args)...));
}

template <class... Args>
void error(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    emit(Level::Error, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    emit(Level::Warn, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void info(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    emit(Level::Info, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void debug(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    emit(Level::Debug, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void trace(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    emit(Level::Trace, target, format, std::forward<Args>(args)...);
}

struct Record {
    Level level;
    std::string target;
    std::string message;
};

// While alive, records that pass the threshold are collected here instead of
// being written, whether or not a logger is installed. Lets tests check the
// exact warnings a component gives. One capture at a time per process.
class Capture final {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::vector<Record> records() const;
    // Messages of the records with this target, in order.
    std::vector<std::string> messages(std::string_view target) const;
};

} // namespace kuv::log
