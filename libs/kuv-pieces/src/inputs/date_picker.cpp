#include <kuv/pieces/date_picker.hpp>

#include <kuv/base/civil_days.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/core/node_handler.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/property_effect.hpp>

#include <cmath>
#include <limits>

namespace kuv {

namespace {

using Year = std::numeric_limits<std::int32_t>;

// The day counts of the first and the last date a `CalendarDate` holds.
const std::int64_t first_date_day = days_from_civil({Year::min(), 1, 1});
const std::int64_t last_date_day = days_from_civil({Year::max(), 12, 31});

} // namespace

CalendarDate clamp_date(CalendarDate date, const std::optional<CalendarDate>& min,
                        const std::optional<CalendarDate>& max) {
    if (min && date < *min) date = *min;
    if (max && date > *max) date = *max;
    return date;
}

CalendarDate date_from_day_count(double days) {
    std::int64_t count = 0;
    // Compared as doubles before any conversion: a cast out of range is undefined.
    if (std::isnan(days)) count = 0;
    else if (days <= static_cast<double>(first_date_day)) count = first_date_day;
    else if (days >= static_cast<double>(last_date_day)) count = last_date_day;
    else count = static_cast<std::int64_t>(days);
    const CivilDay day = civil_from_days(count);
    return *CalendarDate::make(static_cast<std::int32_t>(day.year), day.month, day.day);
}

std::optional<CalendarDate> reported_date(const Event& event) {
    if (const auto* custom = event.get<ev::Custom>()) {
        if (custom->text.empty()) return date_from_day_count(custom->number);
        return CalendarDate::parse(custom->text);
    }
    if (const auto* text = event.get<ev::TextChanged>()) return CalendarDate::parse(text->text);
    return std::nullopt;
}

NodeId DatePickerSettings::mount(NodeId parent) && {
    const CalendarDate bound = value.read_untracked();
    const NodeId node = create_child(parent, "kuv.piece.datepicker",
                                     AnyValue::make<DatePickerProps>(min, max, clamp_date(bound, min, max), style));
    // Seeded with the bound date itself, not the date shown: the first run
    // must not replace the range-kept date on the node.
    property_effect<CalendarDate>(value.read, bound, [node](const CalendarDate& date) {
        tree::send_registered(node, date, kuv::Relayout::No);
    });
    attach_node_handler(node, [value = value, min = min, max = max](const Event& event) {
        if (const auto date = reported_date(event)) value.write(clamp_date(*date, min, max));
    });
    return node;
}

} // namespace kuv
