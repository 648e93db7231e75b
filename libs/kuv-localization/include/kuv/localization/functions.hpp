// What every catalog bundle is equipped with: the number hook that writes
// every number in the bundle's locale, and the functions NUMBER (formatting
// options for a number) and DATETIME (a date, a time or a timestamp that
// formats itself in the bundle's locale).
//
//   emails = { NUMBER($ratio, style: "percent") } read
//   due = Due { DATETIME($when, dateStyle: "long") }
//
// DATETIME lengths map onto ICU's date and time styles, except that a long
// time is shown as ICU's medium one: ICU's long time adds a zone name, and these
// values carry no zone. Dates are proleptic Gregorian in UTC.
#pragma once

#include <kuv/localization/fluent/bundle.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kuv::localization {

enum class DateTimeStyle { Long, Medium, Short };

struct CalendarDate {
    std::int32_t year = 1970;
    std::uint8_t month = 1;
    std::uint8_t day = 1;
    bool operator==(const CalendarDate&) const = default;
};

struct TimeOfDay {
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    bool operator==(const TimeOfDay&) const = default;
};

// The value DATETIME returns. A date without date style, or a time without
// time style, is not shown.
class FluentDateTime final : public fluent::CustomValue {
public:
    std::optional<CalendarDate> date;
    std::optional<TimeOfDay> time;
    std::optional<DateTimeStyle> date_style;
    std::optional<DateTimeStyle> time_style;

    bool operator==(const FluentDateTime& other) const {
        return date == other.date && time == other.time && date_style == other.date_style &&
               time_style == other.time_style;
    }

    [[nodiscard]] std::string debug_string() const override;
    [[nodiscard]] bool equals(const fluent::CustomValue& other) const override;
    [[nodiscard]] std::string format(fluent::FormatterCache& cache) const override;
    [[nodiscard]] std::string format_shared() const override;
    // "2024-03-05 09:05", seconds only when not 0; ASCII digits.
    [[nodiscard]] std::string plain_text() const;
};

// The date as DATETIME shows it with the style in the locale ("Mar 5, 2024"
// for a medium date in English); its "2024-03-05" text when it cannot be.
std::string format_date(CalendarDate date, DateTimeStyle style, std::string_view locale);

fluent::Value number_function(std::span<const fluent::Value> positional, const fluent::Args& named);
fluent::Value datetime_function(std::span<const fluent::Value> positional, const fluent::Args& named);

// The bundle's value hook: numbers as locale text with their options; none
// for every other value.
std::optional<std::string> format_number_value(const fluent::Value& value, fluent::FormatterCache& cache);

// Sets the hook and adds NUMBER and DATETIME (a name already taken is kept).
void equip_bundle(fluent::Bundle& bundle);

} // namespace kuv::localization
