/*
 * Builds, parses and prints calendar dates and times of day, and converts Unix seconds to local or
 * UTC date and time. Dates from outside go through make, which rejects impossible ones, while
 * converted times go through held_date, which clamps them. Local conversion falls back to UTC when
 * the C library can't do it.
 */
#include <kuv/spec/calendar.hpp>

#include <algorithm>
#include <ctime>
#include <fmt/format.h>
#include <limits>

namespace kuv {

namespace {

constexpr std::int64_t seconds_per_day = 86'400;

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Expects digits only, which parse checks beforehand; its longest input is four digits, so the int
// can't overflow.
int digits_value(std::string_view digits) {
    int value = 0;
    for (const char c : digits) value = value * 10 + (c - '0');
    return value;
}

} // namespace

// A year beyond the 32-bit range is held at its end; the day is kept within
// that year's month, so the date stays a real one.
CalendarDate LocalDateTime::held_date(std::int64_t year, std::uint8_t month, std::uint8_t day) {
    const auto held = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(year, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    // The month length is taken from the held year: February 29 of a leap year past the range ends
    // up in 2147483647, not a leap year, and becomes the 28th.
    return CalendarDate(held, month, std::min(day, days_in_month(held, month)));
}

std::optional<CalendarDate> CalendarDate::make(std::int32_t year, std::uint8_t month, std::uint8_t day) {
    // The month is tested first, so days_in_month is only asked about months 1 to 12.
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return std::nullopt;
    return CalendarDate(year, month, day);
}

std::optional<CalendarDate> CalendarDate::parse(std::string_view text) {
    // The length test comes first because the fixed positions below are read without further
    // bounds checks.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!is_ascii_digit(text[i])) return std::nullopt;
    }
    return make(digits_value(text.substr(0, 4)), static_cast<std::uint8_t>(digits_value(text.substr(5, 2))),
                static_cast<std::uint8_t>(digits_value(text.substr(8, 2))));
}

CalendarDate CalendarDate::today() { return LocalDateTime::from_unix(unix_now_seconds()).date; }

// The widths are minimums: year 12345 prints five digits, giving a text that parse refuses for its
// length.
std::string CalendarDate::to_string() const { return fmt::format("{:04}-{:02}-{:02}", m_year, m_month, m_day); }

std::string TimeOfDay::to_string() const {
    if (second == 0) return fmt::format("{:02}:{:02}", hour, minute);
    return fmt::format("{:02}:{:02}:{:02}", hour, minute, second);
}

LocalDateTime LocalDateTime::from_unix(std::int64_t seconds) {
    std::tm local{};
    const auto time = static_cast<std::time_t>(seconds);
    // localtime_r returns null when the year doesn't fit its int field.
    if (!localtime_r(&time, &local)) return utc_from_unix(seconds);
    const CalendarDate date = held_date(std::int64_t{local.tm_year} + 1900, static_cast<std::uint8_t>(local.tm_mon + 1),
                                        static_cast<std::uint8_t>(local.tm_mday));
    // tm_sec can be 60 in a leap second, which is held at 59.
    return {date, static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min),
            static_cast<std::uint8_t>(std::min(local.tm_sec, 59))};
}

LocalDateTime LocalDateTime::utc_from_unix(std::int64_t seconds) {
    // Divided without multiplying back, which would overflow at the ends of the range.
    std::int64_t days = seconds / seconds_per_day;
    std::int64_t second_of_day = seconds % seconds_per_day;
    // Division rounds toward zero, so times before 1970 need a step back: -1 gives day 0 and
    // second -1, corrected to day -1 and second 86399, which is 23:59:59.
    if (second_of_day < 0) {
        second_of_day += seconds_per_day;
        days -= 1;
    }
    const CivilDay civil = civil_from_days(days);
    return {held_date(civil.year, civil.month, civil.day), static_cast<std::uint8_t>(second_of_day / 3600),
            static_cast<std::uint8_t>(second_of_day / 60 % 60), static_cast<std::uint8_t>(second_of_day % 60)};
}

std::int64_t unix_millis_at(std::chrono::system_clock::time_point now) {
    const auto since_epoch = now.time_since_epoch();
    // A clock set before 1970 reads as 0, so the current time is never negative.
    if (since_epoch.count() < 0) return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
}

std::int64_t unix_now_millis() { return unix_millis_at(std::chrono::system_clock::now()); }

std::int64_t unix_now_seconds() { return unix_now_millis() / 1000; }

TimeOfDay time_of_day_utc(std::int64_t seconds) {
    std::int64_t r = seconds % seconds_per_day;
    // Moves a negative remainder into 0 to 86399, so -3600 becomes 82800, or 23:00.
    if (r < 0) r += seconds_per_day;
    return {static_cast<std::uint8_t>(r / 3600), static_cast<std::uint8_t>(r / 60 % 60), static_cast<std::uint8_t>(r % 60)};
}

} // namespace kuv
