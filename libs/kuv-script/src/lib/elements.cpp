/*
 * Finds nodes by element identifier and reads what they show, for the handlers of single steps.
 * The functions that take an identifier start with resolve_element and pass its failure on
 * unchanged, so a missing element reads the same everywhere. Lookup and reading are separate tree
 * accesses, so a node found by the first may be gone by the second. Where effects could change the
 * result, they are drained before the function returns or asks.
 */
#include "elements.hpp"

#include <kuv/core/pump.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/image/capture_tree.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/script-protocol/json_text.hpp>

#include <kuv/core/input_tree.hpp>

#include <fmt/format.h>

#include <charconv>

namespace kuv::script::detail {

std::expected<NodeId, Response> resolve_element(std::string_view id) {
    if (auto node = tree::find_by_element_id(id)) return *node;
    return std::unexpected(Response::error(fmt::format("no element {}", quoted(id)), true));
}

std::expected<void, Response> post_to_element(std::string_view id, Event event) {
    auto node = resolve_element(id);
    if (!node) return std::unexpected(std::move(node.error()));
    post_event(*node, std::move(event));
    // Drained before returning, so the caller already sees what the event's effects changed.
    drain_effects();
    return {};
}

namespace {

// The entire text must be a number, which need not be an integer: "12.5" gives 12.5, while "12
// px", " 12" and an empty text give none.
std::optional<double> whole_number_text(std::string_view text) {
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return number;
}

// A wrapper's control is the widget of the node it wraps.
void read_shown_control(NodeTree& nodes, NodeId node, ElementState& state) {
    // A node without a native host is read itself.
    const AnyValue read = nodes.read_native_value(nodes.native_host(node).value_or(node));
    const auto* readout = read.get<NativeReadout>();
    // Leaves on, choice and number empty, which tells shown_value that no widget holds a value.
    if (!readout) return;
    state.on = readout->checked;
    state.choice = readout->choice;
    state.number = readout->number;
    // Only a picker's text is replaced; other controls keep the text that the tree gave.
    if (readout->choice && readout->text) state.text = *readout->text;
}

// A picker's value is the index it shows chosen; a slider's or progress
// bar's, the number its widget holds; any other element's, the number its
// accessibility value or its text reads as.
double shown_value(const std::optional<Accessibility>& record, const ElementState& read) {
    // The order decides: with option 2 chosen the value is 2, whatever number or text is there as
    // well. Needs choice and number already filled in by read_shown_control.
    if (read.choice && read.choice->selected) return static_cast<double>(*read.choice->selected);
    if (read.number) return *read.number;
    // An accessibility value text, once present, is the only text tried: "half" gives 0 even if
    // the element's own text is "7".
    const auto value = record && record->value_text ? whole_number_text(*record->value_text) : whole_number_text(read.text);
    return value.value_or(0);
}

}  // namespace

std::expected<ElementState, Response> element_accessibility(std::string_view id) {
    auto node = resolve_element(id);
    if (!node) return std::unexpected(std::move(node.error()));
    // All readings come from one tree access, so they describe the same moment. The empty optional
    // stands for a node that went away after the lookup.
    auto state = with_tree([&](NodeTree& nodes, InputTree& input) -> std::optional<ElementState> {
        if (!nodes.contains(*node)) return std::nullopt;
        ElementState read;
        read.text = nodes.node_text(*node).value_or("");
        const auto record = nodes.accessibility(*node);
        read_shown_control(nodes, *node, read);
        read.value = shown_value(record, read);
        read.enabled = !input.is_disabled(*node);
        // Also true for a wrapper that carries the identifier of the focused field.
        read.focused = input.is_focused(*node);
        return read;
    });
    if (!state) return std::unexpected(Response::error("element vanished", true));
    return std::move(*state);
}

std::expected<void, Response> require_visible_frame(std::string_view id) {
    auto node = resolve_element(id);
    if (!node) return std::unexpected(std::move(node.error()));
    const auto frame = tree::frame(*node);
    // A node that has no frame yet is treated like one with no area; both can still be laid out,
    // so the answer is retryable.
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return std::unexpected(Response::error(fmt::format("{} has no visible frame", quoted(id)), true));
    return {};
}

ev::Point element_point(NodeId node, std::optional<ev::Point> point) {
    if (point) return *point;
    const auto frame = tree::frame(node);
    if (!frame) return {};
    // No origin is added, since the point is relative to the node: a frame of 80 by 20 gives (40,
    // 10) wherever it lies.
    return {frame->width / 2, frame->height / 2};
}

bool transitions_settled() {
    return with_tree([](CaptureTree& capture) { return capture.transitions_settled(); });
}

std::expected<void, Response> settled() {
    // Pending effects can start a transition, so asking before they ran could report a tree as
    // settled that is about to move.
    drain_effects();
    if (transitions_settled()) return {};
    return std::unexpected(Response::error("ui transitions still settling", true));
}

}  // namespace kuv::script::detail
