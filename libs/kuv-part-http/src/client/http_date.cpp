/*
 * Parses the three HTTP date forms and converts the result to the system clock's range. A comma
 * separates the two GMT forms from asctime; the text is then split into words, whose count and
 * shape pick the form. The helpers pass failures on as empty optionals, which assemble checks
 * together. The weekday is not checked.
 */
#include <kuv/part-http/http_date.hpp>

#include <array>
#include <charconv>
#include <vector>

namespace kuv::http {

namespace {

// Runs of spaces count as one separator, so asctime's padded day in "Nov  6" still gives two
// words.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> found;
    std::size_t start = 0;
    while ((start = text.find_first_not_of(' ', start)) != std::string_view::npos) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        found.push_back(text.substr(start, end - start));
        start = end;
    }
    return found;
}

// The whole text must be digits within the length bounds: "6x" fails on the leftover character and
// "-1" on the sign.
std::optional<unsigned> digits(std::string_view text, std::size_t min_length, std::size_t max_length) {
    if (text.size() < min_length || text.size() > max_length) return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<unsigned> month_number(std::string_view name) {
    static constexpr std::array<std::string_view, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (unsigned index = 0; index < months.size(); ++index)
        if (months[index] == name) return index + 1;
    return std::nullopt;
}

// "hh:mm:ss"
std::optional<std::chrono::seconds> time_of_day(std::string_view text) {
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
    const auto hours = digits(text.substr(0, 2), 2, 2);
    const auto minutes = digits(text.substr(3, 2), 2, 2);
    const auto seconds = digits(text.substr(6, 2), 2, 2);
    // Second 60 is accepted for leap seconds; 23:59:60 adds 86400 seconds and so becomes midnight
    // of the next day.
    if (!hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 60) return std::nullopt;
    return std::chrono::hours(*hours) + std::chrono::minutes(*minutes) + std::chrono::seconds(*seconds);
}

std::optional<std::chrono::sys_seconds> assemble(std::optional<unsigned> year, std::string_view month_name,
                                                 std::optional<unsigned> day, std::string_view time) {
    const auto month = month_number(month_name);
    const auto clock = time_of_day(time);
    if (!year || !month || !day || !clock) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(*year)), std::chrono::month(*month),
                                           std::chrono::day(*day)};
    // Rejects days the month does not have, such as 30 February, which the digit checks let
    // through.
    if (!date.ok()) return std::nullopt;
    return std::chrono::sys_days(date) + *clock;
}

// Two-digit years name the nearest century that keeps them in the past half.
std::optional<unsigned> full_year(std::optional<unsigned> year) {
    if (!year) return std::nullopt;
    // The cut is fixed: 69 gives 2069, 70 gives 1970 and 94 gives 1994.
    return *year < 70 ? 2000 + *year : 1900 + *year;
}

}  // namespace

std::optional<std::chrono::sys_seconds> parse_http_date(std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        // asctime: weekday, month, day, time, year
        const auto parts = words(text);
        if (parts.size() != 5) return std::nullopt;
        // Only this form allows a one-digit day, and it carries no zone word.
        return assemble(digits(parts[4], 4, 4), parts[1], digits(parts[2], 1, 2), parts[3]);
    }
    const auto parts = words(text.substr(comma + 1));
    if (parts.size() == 5 && parts[4] == "GMT")
        return assemble(digits(parts[2], 4, 4), parts[1], digits(parts[0], 2, 2), parts[3]);
    // Matches a date such as "06-Nov-94". The size test comes before the indexing and makes the
    // fixed offsets 0, 3 and 7 valid.
    if (parts.size() == 3 && parts[2] == "GMT" && parts[0].size() == 9 && parts[0][2] == '-' && parts[0][6] == '-')
        return assemble(full_year(digits(parts[0].substr(7), 2, 2)), parts[0].substr(3, 3),
                        digits(parts[0].substr(0, 2), 2, 2), parts[1]);
    return std::nullopt;
}

// Clamps instead of overflowing. A clock counting nanoseconds in 64 bits ends in the year 2262,
// while a parsed year can be 9999.
std::chrono::system_clock::time_point to_system_time(std::chrono::sys_seconds date) noexcept {
    using Clock = std::chrono::system_clock;
    // Both bounds are rounded inwards to whole seconds, so a date strictly between them converts
    // without overflow.
    constexpr auto latest = std::chrono::floor<std::chrono::seconds>(Clock::time_point::max());
    constexpr auto earliest = std::chrono::ceil<std::chrono::seconds>(Clock::time_point::min());
    if (date >= latest) return Clock::time_point::max();
    if (date <= earliest) return Clock::time_point::min();
    return std::chrono::time_point_cast<Clock::duration>(date);
}

}  // namespace kuv::http
