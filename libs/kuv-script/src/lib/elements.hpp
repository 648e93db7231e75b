// From an element identifier to a node, for the executor's operations. Every
// failure is a retryable answer, so a driver's step waits for its element.
#pragma once

#include <kuv/core/event.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/image/readout.hpp>
#include <kuv/script-protocol/response.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::script::detail {

std::expected<NodeId, Response> resolve_element(std::string_view id);

// Posts the event to the element's node and runs the effects it caused.
std::expected<void, Response> post_to_element(std::string_view id, Event event);

// What an element shows: the tree's text of the node (a picker's: the
// label of its chosen option), its value (a picker's chosen index, else a
// slider's or progress bar's number, else the accessibility value text or
// the text read as a number, else 0), whether it and its ancestors are
// enabled and whether it (or the widget it wraps) has focus; and, read back
// from the widget that shows the node, a switch's on state, a picker's
// options and choice and a slider's or progress bar's number (none where
// the widget shows no such thing).
struct ElementState {
    std::string text;
    double value = 0;
    bool enabled = true;
    bool focused = false;
    std::optional<bool> on;
    std::optional<ShownChoice> choice;
    std::optional<double> number;
};

// "no element {}", or "element vanished" when the node is gone meanwhile.
std::expected<ElementState, Response> element_accessibility(std::string_view id);

// The element exists and is laid out with a positive width and height.
std::expected<void, Response> require_visible_frame(std::string_view id);

// The given point, else the centre of the node's frame in its own
// coordinates, else (0, 0).
ev::Point element_point(NodeId node, std::optional<ev::Point> point = std::nullopt);

// What the toolkit reads back from its widgets (readout.cpp).
std::optional<NativeReadout> native_readout(NodeId node);
std::optional<DisplayedState> displayed_state(NodeId node);
std::vector<AuditRecord> audit_records();

// Whether no native transition or animation is in flight.
bool transitions_settled();

// Runs the pending effects, then asks whether transitions have settled:
// "ui transitions still settling" (retryable) when not.
std::expected<void, Response> settled();

}  // namespace kuv::script::detail
