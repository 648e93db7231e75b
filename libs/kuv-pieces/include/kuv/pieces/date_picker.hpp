// The date picker: a calendar date, optionally kept within a range, bound
// both ways. Its node kind "kuv.piece.datepicker" is drawn by the renderer
// registered for it. A date the user chooses is written to the binding kept
// within the range; showing the picker never writes the binding, so a
// document is not rewritten merely because it was displayed. The node shows
// the bound date kept within the range at mount, and later bound dates as
// they are.
//
//   mount_piece(date_picker(due_binding, CalendarDate::today(), std::nullopt), row);
#pragma once

#include <kuv/core/event.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/core/piece.hpp>
#include <kuv/pieces/sources.hpp>
#include <kuv/spec/calendar.hpp>
#include <kuv/spec/date_picker_props.hpp>

#include <cstdint>
#include <optional>

namespace kuv {


struct DatePickerSettings {
    Binding<CalendarDate> value;
    std::optional<CalendarDate> min{};
    std::optional<CalendarDate> max{};
    DatePickerStyle style = DatePickerStyle::Button;
    NodeId mount(NodeId parent) &&;
};

using DatePicker = Piece<DatePickerSettings>;

inline DatePicker date_picker(Binding<CalendarDate> value, std::optional<CalendarDate> min = std::nullopt,
                              std::optional<CalendarDate> max = std::nullopt,
                              DatePickerStyle style = DatePickerStyle::Button) {
    return DatePicker{{std::move(value), min, max, style}};
}

// `min` when the date is before it; then `max` when the date is after it
// (so with `min` after `max` the result is `max`).
CalendarDate clamp_date(CalendarDate date, const std::optional<CalendarDate>& min,
                        const std::optional<CalendarDate>& max);

// The date a count of days since 1970-01-01 names: the fraction dropped, a
// NaN counted as 0, and counts beyond the years a date can hold kept at the
// first or last day it can.
CalendarDate date_from_day_count(double days);

// The date an event of the renderer reports: a custom event's text, or its
// number as a day count when the text is empty; a text change's text. Texts
// must be exactly "YYYY-MM-DD"; anything else gives none.
std::optional<CalendarDate> reported_date(const Event& event);

} // namespace kuv
