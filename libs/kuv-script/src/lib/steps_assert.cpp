// Element assertions and focus. Every failure is retryable: a driver writes
// an assertion once and the retry loop waits for the interface to reach it.
#include "elements.hpp"
#include "steps.hpp"

#include <kuv/core/input_tree.hpp>
#include <kuv/core/layout_tree.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/script-protocol/json_text.hpp>
#include <kuv/spec/placeholder.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace kuv::script::detail {
namespace {

std::string_view bool_text(bool value) { return value ? "true" : "false"; }

// The node's frame in its window's content, where the widget's bounds are
// read too: its place below the nearest ancestor whose widget the toolkit
// reports a place for (a pane that the toolkit itself arranges), or below the
// window's root, plus that ancestor's place. The tree adds the places up
// between them, as only it knows which frames count from which ancestor.
std::optional<Rect> window_frame(NodeId node) {
    // Width and height are kept from this frame; only x and y are replaced below.
    auto frame = tree::frame(node);
    if (!frame) return std::nullopt;
    const bool placed = with_tree([&](NodeTree& nodes, LayoutTree& layout) {
        std::optional<NodeId> from;
        std::optional<Rect> from_frame;
        // Climbs until an ancestor's widget reports a frame. If none does, the loop ends at the
        // root, and from and from_frame hold the root and its layout frame, since each round
        // overwrites the last.
        for (auto above = nodes.parent(node); above; above = nodes.parent(*above)) {
            from = above;
            const AnyValue read = nodes.read_native_value(*above);
            const auto* readout = read.get<NativeReadout>();
            from_frame = readout && readout->frame ? readout->frame : layout.frame(*above);
            if (readout && readout->frame) break;
        }
        // A node without a parent is the root itself, so its own frame already stands in the
        // window.
        if (!from) return true;
        const auto offset = layout.offset_to_ancestor(node, *from);
        // Without an offset the position is unknown, and the whole frame is given up rather than
        // returned with a wrong place.
        if (!offset) return false;
        // A node 10 right of and 5 below an ancestor reported at (200, 40) ends at (210, 45). An
        // ancestor without a frame counts as (0, 0).
        frame->x = offset->x + (from_frame ? from_frame->x : 0);
        frame->y = offset->y + (from_frame ? from_frame->y : 0);
        return true;
    });
    return placed ? frame : std::nullopt;
}

// A node's frame in its window: "no element {}" or "{} has no frame" while it has none.
std::expected<Rect, Response> element_frame(std::string_view id) {
    const auto node = resolve_element(id);
    if (!node) return std::unexpected(node.error());
    if (const auto frame = window_frame(*node)) return *frame;
    return std::unexpected(Response::error(fmt::format("{} has no frame", script::quoted(id)), true));
}

// The widget's bounds as the toolkit reports them, when it does.
std::optional<Rect> native_frame(NodeId node) {
    const auto readout = native_readout(node);
    return readout ? readout->frame : std::nullopt;
}

// The native_text and native_equal overloads for text, number and flag are what compare_native
// picks from by the property's type; a further type needs one of each.
std::string native_text(const std::string& text) { return script::quoted(text); }
std::string native_text(double number) { return decimal_text(number); }
std::string native_text(bool flag) { return std::string(bool_text(flag)); }

bool native_equal(const std::string& found, const std::string& expected) {
    return strip_isolates(found) == strip_isolates(expected);
}
bool native_equal(double found, double expected) {
    // The tolerance is a thousandth of the expected number, but never below 0.001: 50 allows 0.05
    // either way, while 0.5 and 0 both allow 0.001.
    return std::abs(found - expected) <= std::max(std::abs(expected), 1.0) * 0.001;
}
bool native_equal(bool found, bool expected) { return found == expected; }

// A native property an assertion names, compared with what the widget
// shows, or unread when it shows nothing of the kind.
template <class T>
void compare_native(CheckFindings& findings, std::string_view name, const std::optional<T>& native,
                    const std::optional<T>& expected) {
    // A property the step does not name is passed over before the native side is looked at, so it
    // is never listed as unread.
    if (!expected) return;
    if (!native) return findings.unread(name);
    if (!native_equal(*native, *expected))
        findings.mismatch(fmt::format("native {} {} ≠ expected {}", name, native_text(*native), native_text(*expected)));
}

// An element without an on/off state reads as off.
bool shown_flag(const ElementState& state) { return state.on.value_or(false); }

// The JSON type of the expected value picks which part of the state is compared. Null, arrays and
// objects match nothing.
bool state_matches(const ElementState& state, const Json& expected) {
    if (expected.is_string()) return strip_isolates(state.text) == strip_isolates(expected.get<std::string>());
    // The bound is exclusive: for an expected 3, a value of 2.6 matches and 2.5 does not.
    if (expected.is_number()) return std::abs(state.value - expected.get<double>()) < 0.5;
    if (expected.is_boolean()) return shown_flag(state) == expected.get<bool>();
    return false;
}

}  // namespace

Response assert_visible(const op::AssertVisible& step) { return answer_of(require_visible_frame(step.value)); }

Response assert_missing(const op::AssertMissing& step) {
    if (!tree::find_by_element_id(step.value)) return Response::success();
    return Response::error(fmt::format("element {} is present", script::quoted(step.value)), true);
}

// Hidden is met in any of several ways: no such element, no frame, a frame without area, or a
// widget the toolkit reports as not visible. The tree is asked first and the toolkit last.
Response assert_hidden(const op::AssertHidden& step) {
    const auto node = tree::find_by_element_id(step.value);
    if (!node) return Response::success();
    const auto frame = tree::frame(*node);
    if (!frame || frame->width <= 0 || frame->height <= 0) return Response::success();
    const auto readout = native_readout(*node);
    // An unset visible is not equal to false, so a toolkit that says nothing about visibility
    // leaves the element counted as shown.
    if (readout && readout->accessibility.reported && readout->visible == false) return Response::success();
    return Response::error(fmt::format("element {} is shown", script::quoted(step.value)), true);
}

Response assert_text(const op::AssertText& step) {
    const auto state = element_accessibility(step.id);
    if (!state) return state.error();
    const std::string found = strip_isolates(state->text);
    // Both sides lose their isolation marks, so a plain expected text matches a localised one with
    // inserted values, and the failure message shows the two texts as they were compared.
    const std::string expected = strip_isolates(referenced_text(step.text, step.key, step.args));
    if (found == expected) return Response::success();
    return Response::error(
        fmt::format("{}: expected {}, found {}", script::quoted(step.id), script::quoted(expected), script::quoted(found)), true);
}

Response assert_value(const op::AssertValue& step) {
    const auto state = element_accessibility(step.id);
    if (!state) return state.error();
    if (state_matches(*state, step.value)) return Response::success();
    return Response::error(fmt::format("{}: expected {}, probe text={} value={} flag={}", script::quoted(step.id),
                                       to_json_text(step.value), script::quoted(state->text), decimal_text(state->value),
                                       bool_text(shown_flag(*state))),
                           true);
}

// Checks the frame twice, once as Kuv lays it out and once as the toolkit reports it, and gathers
// both sets of differences into one answer. Sides the step does not name are not compared.
Response assert_frame(const op::AssertFrame& step) {
    const double tolerance = step.tolerance.value_or(1.0);
    const auto node = resolve_element(step.id);
    if (!node) return node.error();
    const auto frame = element_frame(step.id);
    if (!frame) return frame.error();
    std::optional<Rect> native = native_frame(*node);
    ev::Point origin;
    ev::Point native_origin;
    // Each side is measured from its own origin, Kuv's from the reference's window frame and the
    // native one from the reference's native frame. With the reference at x 20 and the element at
    // x 50, the compared x is 30.
    if (step.relative_to) {
        const auto relative = element_frame(*step.relative_to);
        if (!relative) return relative.error();
        origin = {relative->x, relative->y};
        const auto relative_native = native_frame(*tree::find_by_element_id(*step.relative_to));
        if (relative_native) native_origin = {relative_native->x, relative_native->y};
        else native.reset();
    }
    CheckFindings findings;
    const auto compare_side = [&](std::string_view side, const Rect& actual, ev::Point from) {
        const auto compare = [&](std::string_view property, double value, const std::optional<double>& expected) {
            // A difference equal to the tolerance passes: with the default of 1, an expected width
            // of 100 accepts 101 and rejects 101.5.
            if (expected && std::abs(value - *expected) > tolerance)
                findings.mismatch(fmt::format("{} {} {:.1f} ≠ {}", side, property, value, decimal_text(*expected)));
        };
        compare("width", actual.width, step.width);
        compare("height", actual.height, step.height);
        compare("x", actual.x - from.x, step.x);
        compare("y", actual.y - from.y, step.y);
    };
    compare_side("Kuv", *frame, origin);
    if (native) compare_side("native", *native, native_origin);
    else findings.unread("frame");
    return findings.answer(step.id, true);
}

Response assert_native(const op::AssertNative& step) {
    const auto node = resolve_element(step.id);
    if (!node) return node.error();
    // Kuv's own enabled state must match before the widget is looked at. This tells a wrong
    // declaration apart from a widget that does not follow it, which compare_native reports below.
    if (step.enabled) {
        const auto state = element_accessibility(step.id);
        if (!state) return state.error();
        if (state->enabled != *step.enabled)
            return Response::error(fmt::format("{}: Kuv has enabled={}, expected {}", script::quoted(step.id),
                                               bool_text(state->enabled), bool_text(*step.enabled)),
                                   true);
    }
    const auto read = native_readout(*node);
    // An empty readout stands in when the toolkit gives none, so that the named properties end up
    // unread instead of failing the step.
    const NativeReadout readout = read.value_or(NativeReadout{});
    CheckFindings findings;
    compare_native(findings, "text", readout.text, step.text);
    compare_native(findings, "number", readout.number, step.number);
    compare_native(findings, "checked", readout.checked, step.checked);
    // enabled is a plain flag in the readout, and the empty readout's default would pass for a
    // real answer. It is therefore offered only when a readout was really read.
    compare_native(findings, "enabled", read ? std::optional(readout.enabled) : std::nullopt, step.enabled);
    compare_native(findings, "visible", readout.visible, step.visible);
    return findings.answer(step.id, true);
}

Response assert_no_placeholders(const op::AssertNoPlaceholders& step) {
    std::vector<std::string> kinds = placeholder::recorded_kinds();
    // The allowed kinds are removed from a local copy; what remains is the failure. The check
    // covers all recorded kinds and is not tied to one element.
    std::erase_if(kinds, [&](const std::string& kind) { return std::ranges::find(step.allow, kind) != step.allow.end(); });
    if (kinds.empty()) return Response::success();
    return Response::error(fmt::format("rendered a placeholder for {} — no renderer on this backend. Enable the piece's "
                                       "feature for this toolkit, or add the kind to `allow:` if the gap is intended.",
                                       fmt::join(kinds, ", ")),
                           true);
}

// Asks for the focus change, then answers by what the element's state reports afterwards. As the
// failure is retryable, a repeated attempt makes the request again. focused set to false asks for
// the focus to be taken away.
Response focus(const op::Focus& step) {
    const bool want = step.focused.value_or(true);
    const auto node = resolve_element(step.id);
    if (!node) return node.error();
    with_tree([&](InputTree& input) { input.set_focused(*node, want); });
    // Effects set off by the focus change run before the state is read, and outside with_tree, so
    // the tree is no longer lent while they run.
    drain_effects();
    const auto state = element_accessibility(step.id);
    if (!state) return state.error();
    // Only a confirmed focus passes: a toolkit that never reports focus
    // keeps the step waiting until its time-out.
    if (state->focused == want) return Response::success();
    return Response::error(
        fmt::format("{}: waiting for the toolkit to report focused={}", script::quoted(step.id), bool_text(want)), true);
}

// Reads the focus state without changing it, unlike focus; without a value the step expects the
// element to be focused.
Response assert_focused(const op::AssertFocused& step) {
    const bool want = step.focused.value_or(true);
    const auto state = element_accessibility(step.id);
    if (!state) return state.error();
    if (state->focused == want) return Response::success();
    return Response::error(fmt::format("{}: expected focused={}, found focused={}", script::quoted(step.id), bool_text(want),
                                       bool_text(state->focused)),
                           true);
}

}  // namespace kuv::script::detail
