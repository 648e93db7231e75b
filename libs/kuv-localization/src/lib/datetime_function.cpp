/*
 * Turns a string or a count of seconds since 1970 into a Fluent date and time value, and prints
 * such values through ICU. datetime_function reads the argument and settles the styles; ICU comes
 * in only when format() runs, with a formatter kept in the cache under its styles. If no formatter
 * can be made or a field is out of range, plain digits are printed instead. Values carry no zone,
 * so the arithmetic and the ICU calendar both use GMT and the fields come out as they went in.
 */
#include <kuv/localization/functions.hpp>

#include "icu_locale.hpp"

#include <kuv/base/civil_days.hpp>
#include <kuv/base/utf8.hpp>

#include <fmt/format.h>

#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kuv::localization {
namespace {

using DateFormatPtr = std::shared_ptr<icu::DateFormat>;

// A run of exactly `width` ASCII digits.
std::optional<int> read_digits(std::string_view text, std::size_t width) {
    if (text.size() != width) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // Callers ask for widths of 2 or 4, so the value stays far below the int limit.
        value = value * 10 + (c - '0');
    }
    return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        auto end = text.find(separator, start);
        // On the last part `end` is npos, and substr cuts the oversized length at the end of the
        // text. Empty text gives one empty part.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

std::optional<CalendarDate> read_date(std::string_view text) {
    auto parts = split(text, '-');
    if (parts.size() != 3) return std::nullopt;
    auto year = read_digits(parts[0], 4);
    auto month = read_digits(parts[1], 2);
    auto day = read_digits(parts[2], 2);
    // The day is checked against 31 whatever the month, so 2023-02-30 passes here. is_valid_date
    // stops it later, in format(), which then prints the plain text.
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
    return CalendarDate{*year, static_cast<std::uint8_t>(*month), static_cast<std::uint8_t>(*day)};
}

std::optional<TimeOfDay> read_time(std::string_view text) {
    auto parts = split(text, ':');
    if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
    auto hour = read_digits(parts[0], 2);
    auto minute = read_digits(parts[1], 2);
    // Seconds may be left out and count as 0, but a third part that is present must be valid.
    auto second = parts.size() == 3 ? read_digits(parts[2], 2) : std::optional<int>(0);
    if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    return TimeOfDay{static_cast<std::uint8_t>(*hour), static_cast<std::uint8_t>(*minute),
                     static_cast<std::uint8_t>(*second)};
}

// The year is held within the 32-bit range; ICU cannot show years that far anyway.
CalendarDate date_from_days(std::int64_t days) {
    const CivilDay civil = civil_from_days(days);
    const auto year = std::clamp<std::int64_t>(civil.year, std::numeric_limits<std::int32_t>::min(),
                                               std::numeric_limits<std::int32_t>::max());
    return {static_cast<std::int32_t>(year), civil.month, civil.day};
}

bool is_valid_date(const CalendarDate& date) {
    return date.day >= 1 && date.day <= days_in_month(date.year, date.month);
}

// An absent, non-string or unknown style gives nullopt and the caller's default. `none` becomes
// true only for the text "none", and early returns leave it untouched, so the caller must set it
// to false first.
std::optional<DateTimeStyle> read_style(const fluent::Args& named, std::string_view name, bool& none) {
    auto found = named.find(name);
    if (found == named.end()) return std::nullopt;
    const auto* text = std::get_if<std::string>(&found->second);
    if (!text) return std::nullopt;
    if (*text == "full" || *text == "long") return DateTimeStyle::Long;
    if (*text == "medium") return DateTimeStyle::Medium;
    if (*text == "short") return DateTimeStyle::Short;
    none = *text == "none";
    return std::nullopt;
}

icu::DateFormat::EStyle icu_style(std::optional<DateTimeStyle> style, bool is_time) {
    if (!style) return icu::DateFormat::kNone;
    switch (*style) {
    case DateTimeStyle::Long:
        // ICU's long time adds a zone name; these values carry no zone.
        return is_time ? icu::DateFormat::kMedium : icu::DateFormat::kLong;
    case DateTimeStyle::Medium:
        return icu::DateFormat::kMedium;
    case DateTimeStyle::Short:
        return icu::DateFormat::kShort;
    }
    return icu::DateFormat::kNone;
}

std::optional<DateFormatPtr> create_date_format(const std::string& language_id, std::optional<DateTimeStyle> date_style,
                                                std::optional<DateTimeStyle> time_style) {
    // Without any style there is nothing for ICU to print. format() then falls back to plain text,
    // which ignores styles and still shows the date and time held.
    if (!date_style && !time_style) return std::nullopt;
    auto locale = read_locale(language_id);
    if (!locale) return std::nullopt;
    DateFormatPtr format(icu::DateFormat::createDateTimeInstance(icu_style(date_style, false),
                                                                 icu_style(time_style, true), *locale));
    if (!format) return std::nullopt;
    // The format owns its calendar and gives only const access, so a clone is changed and handed
    // back below.
    std::unique_ptr<icu::Calendar> calendar(format->getCalendar()->clone());
    if (auto* gregorian = dynamic_cast<icu::GregorianCalendar*>(calendar.get())) {
        UErrorCode status = U_ZERO_ERROR;
        // Moves the switch from the Julian calendar back as far as possible. Otherwise ICU would
        // print dates before October 1582 in the Julian calendar, with a different day from the
        // one stored.
        gregorian->setGregorianChange(-std::numeric_limits<double>::max(), status);
    }
    // With the host's zone the printed hour, and even the day, could shift. The calendar takes
    // ownership of the zone, hence the clone of ICU's shared GMT object.
    calendar->adoptTimeZone(icu::TimeZone::getGMT()->clone());
    format->adoptCalendar(calendar.release());
    return format;
}

std::string style_key(std::optional<DateTimeStyle> style) {
    return style ? std::to_string(static_cast<int>(*style)) : "-";
}

} // namespace

// Seconds appear only when they are not zero: 14:07:00 gives "14:07", 14:07:09 gives "14:07:09".
// With neither date nor time the result is empty.
std::string FluentDateTime::plain_text() const {
    std::string text;
    if (date) text += fmt::format("{:04}-{:02}-{:02}", date->year, date->month, date->day);
    if (time) {
        if (date) text += ' ';
        text += fmt::format("{:02}:{:02}", time->hour, time->minute);
        if (time->second != 0) text += fmt::format(":{:02}", time->second);
    }
    return text;
}

std::string FluentDateTime::debug_string() const {
    auto style_name = [](std::optional<DateTimeStyle> style) -> std::string {
        if (!style) return "None";
        // Indexed by the numeric value of the style, so the order must match the enumerators.
        static constexpr const char* names[] = {"Long", "Medium", "Short"};
        return fmt::format("Some({})", names[static_cast<int>(*style)]);
    };
    std::string date_text = date ? fmt::format("Some({}-{}-{})", date->year, date->month, date->day) : "None";
    std::string time_text = time ? fmt::format("Some({}:{}:{})", time->hour, time->minute, time->second) : "None";
    return fmt::format("FluentDateTime {{ date: {}, time: {}, date_style: {}, time_style: {} }}", date_text,
                       time_text, style_name(date_style), style_name(time_style));
}

bool FluentDateTime::equals(const fluent::CustomValue& other) const {
    const auto* same = dynamic_cast<const FluentDateTime*>(&other);
    return same && *same == *this;
}

std::string FluentDateTime::format(fluent::FormatterCache& cache) const {
    // The key holds both styles but not the language, which comes from the cache itself. A medium
    // date without time has the key "datetime:1:-".
    const auto* format = cache.find_or_create<DateFormatPtr>(
        "datetime:" + style_key(date_style) + ":" + style_key(time_style),
        [&] { return create_date_format(cache.language_id(), date_style, time_style); });
    // ICU needs a full instant, so a missing half is filled with its default. It is not printed as
    // long as its style is unset, which datetime_function sees to.
    CalendarDate day = date.value_or(CalendarDate{});
    TimeOfDay clock = time.value_or(TimeOfDay{});
    // Second 60 is let through and rolls over: 23:59:60 is printed as 00:00:00 of the next day.
    if (!format || clock.hour > 23 || clock.minute > 59 || clock.second > 60 || !is_valid_date(day))
        return plain_text();
    const auto days = days_from_civil({day.year, day.month, day.day});
    // 1970-01-02 01:00:00 gives 1 * 86400 + 3600 = 90000 seconds, passed to ICU as 90000000
    // milliseconds.
    double seconds = static_cast<double>(days) * 86400.0 + clock.hour * 3600.0 + clock.minute * 60.0 + clock.second;
    icu::UnicodeString text;
    (*format)->format(seconds * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

// No cache is at hand here, so the text is not localized.
std::string FluentDateTime::format_shared() const { return plain_text(); }

std::string format_date(CalendarDate date, DateTimeStyle style, std::string_view locale) {
    FluentDateTime value;
    value.date = date;
    value.date_style = style;
    // The cache lives for this call only, so each call builds its ICU formatter anew.
    fluent::FormatterCache cache{std::string(locale)};
    return value.format(cache);
}

// Without an argument the result is an error; an argument that cannot be read is returned
// unchanged, so the message shows it as given.
fluent::Value datetime_function(std::span<const fluent::Value> positional, const fluent::Args& named) {
    if (positional.empty()) return fluent::Error{};
    FluentDateTime value;
    if (const auto* given = std::get_if<std::string>(&positional[0])) {
        std::string_view text = utf8::trim(*given);
        // Trimming comes first so that a leading space is not taken for the separator. A zone
        // suffix is not accepted: in "2024-03-05T14:07:09Z" the last part "09Z" is not two digits,
        // and the string is returned as it is.
        auto split_at = text.find_first_of("T ");
        if (split_at != std::string_view::npos) {
            value.date = read_date(text.substr(0, split_at));
            value.time = read_time(text.substr(split_at + 1));
            if (!value.date || !value.time) return positional[0];
        } else if (text.find('-') != std::string_view::npos) {
            value.date = read_date(text);
            if (!value.date) return positional[0];
        } else {
            value.time = read_time(text);
            if (!value.time) return positional[0];
        }
    } else if (const auto* number = std::get_if<fluent::Number>(&positional[0])) {
        if (!std::isfinite(number->value)) return positional[0];
        double truncated = std::trunc(number->value);
        // Casting a double outside the 64-bit range is undefined, so such values are clamped
        // first. The upper literal rounds to 2^63, which is itself out of range, hence `>=`.
        std::int64_t count = truncated >= 9223372036854775807.0    ? std::numeric_limits<std::int64_t>::max()
                             : truncated <= -9223372036854775808.0 ? std::numeric_limits<std::int64_t>::min()
                                                                   : static_cast<std::int64_t>(truncated);
        // Division rounds toward zero, but days must round down. For -1, the quotient 0 becomes
        // day -1 and the second of the day is -1 + 86400 = 86399, which is 1969-12-31 23:59:59.
        std::int64_t days = count / 86400 - ((count % 86400 < 0) ? 1 : 0);
        std::int64_t second_of_day = count - days * 86400;
        value.date = date_from_days(days);
        value.time = TimeOfDay{static_cast<std::uint8_t>(second_of_day / 3600),
                               static_cast<std::uint8_t>((second_of_day / 60) % 60),
                               static_cast<std::uint8_t>(second_of_day % 60)};
    } else {
        return positional[0];
    }
    bool date_none = false;
    bool time_none = false;
    auto date_style = read_style(named, "dateStyle", date_none);
    auto time_style = read_style(named, "timeStyle", time_none);
    // Only a half that is present gets a style, so a timeStyle given with a bare date has no
    // effect.
    if (value.date && !date_none) value.date_style = date_style.value_or(DateTimeStyle::Medium);
    if (value.time && !time_none) value.time_style = time_style.value_or(DateTimeStyle::Short);
    return std::shared_ptr<const fluent::CustomValue>(std::make_shared<const FluentDateTime>(value));
}

} // namespace kuv::localization
