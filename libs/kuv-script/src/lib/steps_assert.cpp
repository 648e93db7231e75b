// Element assertions and focus. Every failure is retryable: a driver writes
// an assertion once and the retry loop waits for the interface to reach it.
#include "elements.hpp"
#include "steps.hpp"

#include <kuv/core/input_tree.hpp>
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

// A node's frame: "no element {}" or "{} has no frame" while it has none.
std::expected<Rect, Response> element_frame(std::string_view id) {
    const auto node = resolve_element(id);
    if (!node) return std::unexpected(node.error());
    if (const auto frame = tree::frame(*node)) return *frame;
    return std::unexpected(Response::error(fmt::format("{} has no frame", script::quoted(id)), true));
}

bool state_matches(const ElementState& state, const Json& expected) {
    if (expected.is_string()) return strip_isolates(state.text) == strip_isolates(expected.get<std::string>());
    if (expected.is_number()) return std::abs(state.value - expected.get<double>()) < 0.5;
    if (expected.is_boolean()) return state.flag == expected.get<bool>();
    return false;
}

}  // namespace

Response assert_visible(const op::AssertVisible& step) { return answer_of(require_visible_frame(step.value)); }

Response assert_missing(const op::AssertMissing& step) {
    if (!tree::find_by_element_id(step.value)) return Response::success();
    return Response::error(fmt::format("element {} is present", script::quoted(step.value)), true);
}

Response assert_hidden(const op::AssertHidden& step) {
    const auto node = tree::find_by_element_id(step.value);
    if (!node) return Response::success();
    const auto frame = tree::frame(*node);
    if (!frame || frame->width <= 0 || frame->height <= 0) return Response::success();
    return Response::error(fmt::format("element {} is shown", script::quoted(step.value)), true);
}

Response assert_text(const op::AssertText& step) {
    const auto state = element_accessibility(step.id);
    if (!state) return state.error();
    const std::string found = strip_isolates(state->text);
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
                                       bool_text(state->flag)),
                           true);
}

Response assert_frame(const op::AssertFrame& step) {
    const double tolerance = step.tolerance.value_or(1.0);
    const auto frame = element_frame(step.id);
    if (!frame) return frame.error();
    ev::Point origin;
    if (step.relative_to) {
        const auto relative = element_frame(*step.relative_to);
        if (!relative) return relative.error();
        origin = {relative->x, relative->y};
    }
    // The toolkit reports no native frames, so only the framework's side is
    // compared and the native one is reported unread.
    std::vector<std::string> mismatches;
    const auto compare = [&](std::string_view property, double actual, const std::optional<double>& expected) {
        if (expected && std::abs(actual - *expected) > tolerance)
            mismatches.push_back(fmt::format("Kuv {} {:.1f} ≠ {}", property, actual, decimal_text(*expected)));
    };
    compare("width", frame->width, step.width);
    compare("height", frame->height, step.height);
    compare("x", frame->x - origin.x, step.x);
    compare("y", frame->y - origin.y, step.y);
    if (!mismatches.empty())
        return Response::error(fmt::format("{}: {}", script::quoted(step.id), fmt::join(mismatches, "; ")), true);
    return success_with_unread({"frame"});
}

Response assert_native(const op::AssertNative& step) {
    if (const auto node = resolve_element(step.id); !node) return node.error();
    if (step.enabled) {
        const auto state = element_accessibility(step.id);
        if (!state) return state.error();
        if (state->enabled != *step.enabled)
            return Response::error(fmt::format("{}: Kuv has enabled={}, expected {}", script::quoted(step.id),
                                               bool_text(state->enabled), bool_text(*step.enabled)),
                                   true);
    }
    // The toolkit reads back no native widget values yet: every property
    // asked for stays unread, which is not a failure.
    std::vector<std::string> unread;
    if (step.text) unread.emplace_back("text");
    if (step.number) unread.emplace_back("number");
    if (step.checked) unread.emplace_back("checked");
    if (step.enabled) unread.emplace_back("enabled");
    if (step.visible) unread.emplace_back("visible");
    return success_with_unread(unread);
}

Response assert_no_placeholders(const op::AssertNoPlaceholders& step) {
    std::vector<std::string> kinds = placeholder::recorded_kinds();
    std::erase_if(kinds, [&](const std::string& kind) { return std::ranges::find(step.allow, kind) != step.allow.end(); });
    if (kinds.empty()) return Response::success();
    return Response::error(fmt::format("rendered a placeholder for {} — no renderer on this backend. Enable the piece's "
                                       "feature for this toolkit, or add the kind to `allow:` if the gap is intended.",
                                       fmt::join(kinds, ", ")),
                           true);
}

Response focus(const op::Focus& step) {
    const bool want = step.focused.value_or(true);
    const auto node = resolve_element(step.id);
    if (!node) return node.error();
    with_tree([&](InputTree& input) { input.set_focused(*node, want); });
    drain_effects();
    const auto state = element_accessibility(step.id);
    if (!state) return state.error();
    // Only a confirmed focus passes: a toolkit that never reports focus
    // keeps the step waiting until its time-out.
    if (state->focused == want) return Response::success();
    return Response::error(
        fmt::format("{}: waiting for the toolkit to report focused={}", script::quoted(step.id), bool_text(want)), true);
}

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
