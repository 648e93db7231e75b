// Calendar dates without a time zone, local dates and times of Unix times,
// and times of day.
//
// A `CalendarDate` always holds a real date of the proleptic Gregorian
// calendar: it is made only through `make`, `parse` and `today`. Its one
// text form is "YYYY-MM-DD", which the planner stores.
//
//   auto due = kuv::CalendarDate::parse("2024-03-07");
//   if (due && *due < kuv::CalendarDate::today()) ...
#pragma once

#include <kuv/base/civil_days.hpp>

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kuv {

class CalendarDate final {
public:
    // None unless 1 <= month <= 12 and 1 <= day <= the month's length.
    static std::optional<CalendarDate> make(std::int32_t year, std::uint8_t month, std::uint8_t day);

    // Exactly "YYYY-MM-DD" in ASCII digits, naming a real date; nothing else.
    static std::optional<CalendarDate> parse(std::string_view text);

    // Today in the process's time zone.
    static CalendarDate today();

    std::int32_t year() const { return m_year; }
    std::uint8_t month() const { return m_month; }
    std::uint8_t day() const { return m_day; }

    // The year zero-padded to at least four digits, month and day to two.
    std::string to_string() const;

    // Chronological.
    friend auto operator<=>(const CalendarDate&, const CalendarDate&) = default;

private:
    friend struct LocalDateTime;
    CalendarDate(std::int32_t year, std::uint8_t month, std::uint8_t day) : m_year(year), m_month(month), m_day(day) {}

    std::int32_t m_year;
    std::uint8_t m_month;
    std::uint8_t m_day;
};

struct TimeOfDay {
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;

    // "09:05", or "09:05:07" when the second is not 0.
    std::string to_string() const;

    friend auto operator<=>(const TimeOfDay&, const TimeOfDay&) = default;
};

struct LocalDateTime {
    CalendarDate date;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;  // a leap second reads as 59

    // In the process's time zone; where the C library cannot convert the
    // time (years beyond its range), in UTC.
    static LocalDateTime from_unix(std::int64_t seconds);

    // In UTC, by calendar arithmetic alone. Years beyond the 32-bit range
    // are held at its ends.
    static LocalDateTime utc_from_unix(std::int64_t seconds);

    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;

private:
    static CalendarDate held_date(std::int64_t year, std::uint8_t month, std::uint8_t day);
};

// Milliseconds since the Unix epoch of a clock reading; 0 before the epoch.
std::int64_t unix_millis_at(std::chrono::system_clock::time_point now);
std::int64_t unix_now_millis();
// Whole seconds, rounded down.
std::int64_t unix_now_seconds();

TimeOfDay time_of_day_utc(std::int64_t seconds);

} // namespace kuv
