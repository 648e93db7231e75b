// What a date picker node ("kuv.piece.datepicker") is created with; later
// bound dates reach it as a `CalendarDate` modifier.
#pragma once

#include <kuv/spec/calendar.hpp>
#include <cstdint>
#include <optional>

namespace kuv {

// Any byte other than 2 shows a button with the date that opens the
// calendar in a popover.
enum class DatePickerStyle : std::uint8_t { Button = 0, Calendar = 2 };

// What the node is created with; later bound dates are sent as a
// `CalendarDate` modifier.
struct DatePickerProps {
    std::optional<CalendarDate> min;
    std::optional<CalendarDate> max;
    CalendarDate value;
    DatePickerStyle style = DatePickerStyle::Button;
    friend bool operator==(const DatePickerProps&, const DatePickerProps&) = default;
};

} // namespace kuv
