/*
 * Rewrites display positions in selection and activation events as row indices. Other events, and
 * lists without a display index, pass through unchanged, while a single position that is no row
 * drops its event.
 */
#include "list_private.hpp"

namespace kuv {

using detail::row_at;

std::optional<Event> translate_list_event(std::optional<NodeId> node, Event value) {
    const bool carries_index = value.get<ev::Selected>() || value.get<ev::RowActivated>() ||
                               value.get<ev::SelectionChanged>();
    if (!node || !carries_index) return value;
    const auto rows = list_registry::get(*node);
    if (!rows) return value;
    if (const auto* selected = value.get<ev::Selected>()) {
        // The cast below would turn a negative index into a huge position.
        if (selected->index < 0) return value;
        const auto row = row_at(*rows, static_cast<std::uint64_t>(selected->index));
        if (!row) return std::nullopt;
        return ev::Selected{static_cast<std::int64_t>(*row)};
    }
    if (const auto* activated = value.get<ev::RowActivated>()) {
        const auto row = row_at(*rows, activated->position);
        if (!row) return std::nullopt;
        return ev::RowActivated{*row};
    }
    ev::SelectionChanged selection;
    // Positions without a row are skipped, so the event may go out with no keys.
    for (std::uint64_t position : value.get<ev::SelectionChanged>()->keys)
        if (const auto row = row_at(*rows, position)) selection.keys.push_back(*row);
    return selection;
}

} // namespace kuv
