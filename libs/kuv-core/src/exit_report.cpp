/*
 * Remembers the app's title, version and start time at launch and turns them into the one-line
 * text logged at exit. note_launch has to come first for real values; without it the report uses a
 * generic name and an unknown uptime. A mutex guards the record and is released before memory is
 * measured. The memory figure is the second field of /proc/self/statm multiplied by the page size,
 * and any failure on that path gives no value.
 */
#include <kuv/base/env.hpp>
#include <kuv/base/utf8.hpp>
#include <kuv/core/exit_report.hpp>
#include <kuv/core/lifecycle.hpp>

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unistd.h>

namespace kuv {
namespace {

struct LaunchRecord {
    std::string title;
    std::optional<std::string> version;
    std::chrono::steady_clock::time_point start;
};

struct Launch {
    std::mutex mutex;
    std::optional<LaunchRecord> record;
};

// Never destroyed: the exit hook reads it while static objects are torn down.
Launch& launch() {
    static Launch* value = new Launch();
    return *value;
}

// A recorded version wins even when it is empty, which gives no suffix; the environment is asked
// only when none was recorded. "1.2" becomes " v1.2".
std::string version_suffix(const std::optional<LaunchRecord>& record) {
    if (record && record->version) return record->version->empty() ? "" : " v" + *record->version;
    const auto fallback = env::get_text("KUV_APP_VERSION");
    if (!fallback || fallback->empty()) return "";
    return " v" + *fallback;
}

// The length of the character at `at` and whether it is white space; a byte
// that is not UTF-8 counts as one character that is not.
std::pair<std::size_t, bool> char_at(std::string_view text, std::size_t at) {
    const auto decoded = utf8::decode(text, at);
    if (!decoded) return {1, false};
    return {decoded->length, utf8::is_white_space(decoded->code_point)};
}

// The field at `index`, fields being separated by Unicode white space.
std::optional<std::string_view> field(std::string_view text, std::size_t index) {
    std::size_t at = 0;
    std::size_t seen = 0;
    while (at < text.size()) {
        const auto [length, space] = char_at(text, at);
        if (space) {
            at += length;
            continue;
        }
        const auto start = at;
        while (at < text.size() && !char_at(text, at).second) at += char_at(text, at).first;
        // The index counts from zero: in "120 45 7", index 1 passes over "120" and returns "45".
        if (seen++ == index) return text.substr(start, at - start);
    }
    return std::nullopt;
}

std::optional<std::uint64_t> parse_count(std::string_view digits) {
    // from_chars takes no leading plus, so one is removed here. "+7" gives 7, while "++7" and
    // "+-7" are refused below.
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Both tests are needed: overflow sets the error, but trailing characters as in "12x" only
    // leave end short of the text.
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

} // namespace

void note_launch(std::string title, std::optional<std::string> version) {
    memory_profile::start();
    auto& state = launch();
    std::lock_guard lock(state.mutex);
    // A later call replaces the record, and the uptime then counts from that call.
    state.record = LaunchRecord{std::move(title), std::move(version), std::chrono::steady_clock::now()};
}

std::optional<std::uint64_t> resident_memory() {
    std::ifstream file("/proc/self/statm", std::ios::binary);
    if (!file) return std::nullopt;
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const auto pages = field(text, 1).and_then(parse_count);
    if (!pages) return std::nullopt;
    const long page_size = ::sysconf(_SC_PAGESIZE);
    const std::uint64_t bytes_per_page = page_size > 0 ? static_cast<std::uint64_t>(page_size) : 4096;
    // Compares by division, because the product itself could wrap around.
    if (*pages > UINT64_MAX / bytes_per_page) return std::nullopt;
    return *pages * bytes_per_page;
}

std::string format_uptime(std::uint64_t seconds) {
    // Hours are not folded into days: 3725 gives "01:02:05" and 360000 gives "100:00:00".
    return fmt::format("{:02}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

std::string exit_report() {
    std::string name = "the app";
    std::string suffix;
    std::string uptime = "an unknown time";
    {
        auto& state = launch();
        std::lock_guard lock(state.mutex);
        const auto& record = state.record;
        if (record && !record->title.empty()) name = record->title;
        suffix = version_suffix(record);
        if (record) {
            const auto elapsed = std::chrono::steady_clock::now() - record->start;
            uptime = format_uptime(static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count()));
        }
    }
    const auto memory = resident_memory();
    const auto usage = memory ? fmt::format("{:.2f} MB", static_cast<double>(*memory) / 1'000'000.0) : "unknown";
    auto text = fmt::format("Clean exit for {}{} ({}) after {}. Memory usage: {}", name, suffix, "release", uptime, usage);
    // A profile that is still running takes this same figure as its last sample.
    if (const auto profile = memory_profile::report(memory)) text += ". " + *profile;
    return text;
}

} // namespace kuv
