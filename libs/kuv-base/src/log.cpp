/*
 * Filters log records by a process-wide threshold and sends each either to an in-memory capture or
 * to stderr as one line, coloured when the environment allows it. The threshold and the installed
 * flag are atomics, so the level check takes no lock; the capture has its own mutex. Without a
 * capture nothing is printed until init_logger has run.
 */
#include <kuv/base/log.hpp>
#include <kuv/base/utf8.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace kuv::log {
namespace {

std::atomic<std::uint8_t> g_threshold{static_cast<std::uint8_t>(Level::Info)};
// Remembers that a threshold was chosen, so a later init_logger without a usable KUV_LOG keeps it.
std::atomic<bool> g_threshold_set{false};
std::atomic<bool> g_logger_installed{false};

struct CaptureState {
    std::mutex mutex;
    bool active = false;
    std::vector<Record> records;
};

CaptureState& capture_state() {
    static CaptureState state;
    return state;
}

// Ignores case in `text` only, so the table must stay lower case: "WARN" matches, "warning" does
// not. The size check comes first because std::equal reads as many characters from `text` as the
// name has.
std::optional<Level> parse_level(std::string_view text) {
    static constexpr std::array<std::pair<std::string_view, Level>, 6> names{{
        {"off", Level::Off}, {"error", Level::Error}, {"warn", Level::Warn},
        {"info", Level::Info}, {"debug", Level::Debug}, {"trace", Level::Trace},
    }};
    for (auto [name, level] : names) {
        if (name.size() == text.size() &&
            std::equal(name.begin(), name.end(), text.begin(), [](char a, char b) {
                return a == std::tolower(static_cast<unsigned char>(b));
            }))
            return level;
    }
    return std::nullopt;
}

std::string_view colour_start(Level level) {
    switch (level) {
    case Level::Error: return "\x1b[31m";
    case Level::Warn: return "\x1b[33m";
    case Level::Info: return "\x1b[32m";
    case Level::Debug: return "\x1b[34m";
    case Level::Trace: return "\x1b[36m";
    case Level::Off: break;
    }
    return "";
}

bool is_set_and_not_empty(const std::optional<std::string>& value) { return value && !value->empty(); }

// The C0 range, DEL and the C1 range; C1 matters because some terminals treat 0x9B like ESC
// followed by a bracket.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

void append_escaped(std::string& out, char32_t c) {
    switch (c) {
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
    }
}

// Messages carry outside text (addresses, file names, server answers): its
// control characters are shown escaped, so a record is one line and cannot
// steer the terminal. A byte that is not UTF-8 is shown as its value.
std::string printable(std::string_view message) {
    std::string out;
    out.reserve(message.size());
    for (std::size_t at = 0; at < message.size();) {
        const auto decoded = utf8::decode(message, at);
        if (!decoded) {
            out += fmt::format("\\x{:02x}", static_cast<unsigned char>(message[at]));
            // Moves on by a single byte, so a cut-off sequence E2 82 shows as \xe2\x82 and
            // decoding resumes at the next possible start.
            ++at;
            continue;
        }
        if (is_control(decoded->code_point)) append_escaped(out, decoded->code_point);
        else out.append(message, at, decoded->length);
        at += decoded->length;
    }
    return out;
}

} // namespace

// A valid KUV_LOG overrides a threshold set earlier in code. A missing or unknown value falls back
// to Info only if no threshold was chosen before.
void init_logger() {
    auto value = env::get_text("KUV_LOG");
    std::optional<Level> level = value ? parse_level(*value) : std::nullopt;
    if (level) {
        set_threshold(*level);
    } else if (!g_threshold_set.exchange(true)) {
        g_threshold.store(static_cast<std::uint8_t>(Level::Info), std::memory_order_relaxed);
    }
    g_logger_installed.store(true);
}

Level threshold() { return static_cast<Level>(g_threshold.load(std::memory_order_relaxed)); }

void set_threshold(Level level) {
    g_threshold.store(static_cast<std::uint8_t>(level), std::memory_order_relaxed);
    g_threshold_set.store(true);
}

bool enabled(Level level) {
    // Relies on the numbers of Level rising from Off to Trace. Off is a threshold, not a level to
    // log at, hence the separate test.
    return static_cast<std::uint8_t>(level) <= g_threshold.load(std::memory_order_relaxed) &&
           level != Level::Off;
}

std::string_view level_name(Level level) {
    switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
    case Level::Off: break;
    }
    return "OFF";
}

// Pads the level name to five columns so that targets line up: Info, "net" and "up" give "INFO
// net: up". write() colours exactly those five columns.
std::string format_line(Level level, std::string_view target, std::string_view message) {
    return fmt::format("{:<5} {}: {}", level_name(level), target, printable(message));
}

// The order of the tests is the precedence: NO_COLOR beats CLICOLOR_FORCE, which beats CLICOLOR=0
// and the terminal check. On a terminal whose TERM is unset or "dumb", colour still needs CLICOLOR
// or CI to be present.
bool colour_allowed(const env::Reader& env, bool stderr_is_terminal) {
    if (is_set_and_not_empty(env("NO_COLOR"))) return false;
    if (is_set_and_not_empty(env("CLICOLOR_FORCE"))) return true;
    auto clicolor = env("CLICOLOR");
    if (clicolor && *clicolor == "0") return false;
    if (!stderr_is_terminal) return false;
    auto term = env("TERM");
    if (term && *term != "dumb") return true;
    if (clicolor) return true;
    return env("CI").has_value();
}

void write(Level level, std::string_view target, std::string_view message) {
    if (!enabled(level)) return;
    {
        // Comes before the installed check, so a capture works without init_logger. Records keep
        // the raw message, without the escaping format_line applies. The block ends the lock
        // before any output is written.
        auto& capture = capture_state();
        std::lock_guard lock(capture.mutex);
        if (capture.active) {
            capture.records.push_back({level, std::string(target), std::string(message)});
            return;
        }
    }
    if (!g_logger_installed.load()) return;

    const std::string text = format_line(level, target, message);
    // Length of the coloured part, the padded level name; the whole text is taken if it cannot be
    // split there.
    std::size_t head = 5;
    if (text.size() < 5 || !utf8::is_char_boundary(text, 5)) head = text.size();

    std::string line;
    // The 16 spare bytes cover the colour start (5), the reset (4) and the line break (1).
    line.reserve(text.size() + 16);
    const bool colour = colour_allowed(env::process_reader(), isatty(STDERR_FILENO) == 1);
    if (colour) line += colour_start(level);
    line.append(text, 0, head);
    if (colour) line += "\x1b[0m";
    line.append(text, head);
    line += '\n';

    // One locked write per line, so lines of different threads never interleave.
    flockfile(stderr);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    funlockfile(stderr);
}

// All captures share one state, so starting one discards the records collected so far, and stderr
// output pauses until a capture ends.
Capture::Capture() {
    auto& capture = capture_state();
    std::lock_guard lock(capture.mutex);
    capture.active = true;
    capture.records.clear();
}

Capture::~Capture() {
    auto& capture = capture_state();
    std::lock_guard lock(capture.mutex);
    capture.active = false;
    capture.records.clear();
}

// Returns a copy made under the lock, so the caller can walk it while other threads keep logging.
std::vector<Record> Capture::records() const {
    auto& capture = capture_state();
    std::lock_guard lock(capture.mutex);
    return capture.records;
}

std::vector<std::string> Capture::messages(std::string_view target) const {
    std::vector<std::string> out;
    for (auto& record : records())
        if (record.target == target) out.push_back(record.message);
    return out;
}

} // namespace kuv::log
