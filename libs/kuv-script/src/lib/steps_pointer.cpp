// Pointer, key and gesture steps: synthetic events posted to the element's
// node through the event queue, so the pieces' handlers run as for user
// input. A multi-step gesture posts its whole sequence in one attempt.
#include "elements.hpp"
#include "steps.hpp"

#include <kuv/base/cleanup.hpp>
#include <kuv/base/utf8.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/script-protocol/json_text.hpp>
#include <kuv/script-protocol/modifiers.hpp>
#include <kuv/spec/key.hpp>
#include <kuv/spec/render_queries.hpp>
#include <kuv/spec/scroll_target.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <span>

namespace kuv::script::detail {
namespace {

// Turns pointer, key and gesture steps into events for an element's node and drains the resulting
// effects. Single events go through a shared helper that resolves the element and computes the
// point; pan, pinch and rotate share another that sends a began, changed and ended sequence, with
// a small builder supplying each event. Dragging and tapping write out their own sequences because
// they hold modifier keys while posting. That hold is global to the synthetic input and is tied to
// a guard object, so the guard has to outlive the posts.
ev::Point point_of(const StepPoint& point) { return {point.x, point.y}; }

std::optional<ev::Point> point_of(const std::optional<StepPoint>& point) {
    if (!point) return std::nullopt;
    return point_of(*point);
}

// Effects run before the function returns, so a following event of the same gesture meets the
// state its predecessor left behind.
void post_and_drain(NodeId node, Event event) {
    post_event(node, std::move(event));
    drain_effects();
}

// Steps of a gesture: the given count, at least 1; 4 when absent.
std::uint32_t gesture_steps(std::optional<std::uint32_t> steps) { return steps ? std::max(*steps, 1u) : 4u; }

// Keys that a key step always sends by name, never as typed text.
bool is_named_key(std::string_view key) {
    static constexpr std::array<std::string_view, 26> names{
        "Tab",      "Enter",   "Escape",    "Backspace", "Delete",     "Insert", "Home", "End", "PageUp",
        "PageDown", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "F1",     "F2",   "F3",  "F4",
        "F5",       "F6",      "F7",        "F8",        "F9",         "F10",    "F11",  "F12"};
    // The comparison is exact and minds case: "enter" is not in the table and may be sent as typed
    // text.
    return std::ranges::find(names, key) != names.end();
}

// The key of typed text, and of a name that names no key: its character,
// or for a longer (or empty) text the unidentified key with its first.
Key key_of_text(std::string_view text) {
    const auto decoded = utf8::decode(text, 0);
    // True when a single code point covers the whole text, however many bytes it takes: "é" is a
    // character, while "abc" becomes unidentified with "a".
    if (decoded && decoded->length == text.size()) return Key::character(decoded->code_point);
    return Key::unidentified(decoded ? decoded->code_point : U'\0');
}

// The modifier names' flags as key events carry them; the primary modifier
// is Control on this platform, so it sets both bits.
std::uint8_t key_event_modifiers(ModifierFlags flags) {
    std::uint8_t bits = 0;
    if (flags.has(ModifierFlags::shift)) bits |= KeyEvent::shift;
    if (flags.has(ModifierFlags::primary)) bits |= KeyEvent::primary | KeyEvent::control;
    if (flags.has(ModifierFlags::alt)) bits |= KeyEvent::alt;
    if (flags.has(ModifierFlags::control)) bits |= KeyEvent::control;
    return bits;
}

// Holds the step's modifiers for the events it posts (none when it names
// none); the hold ends with the returned guard, however the step ends.
auto hold_modifiers(std::span<const std::string> names) {
    // Without names no override is set, so the modifiers stay as they are.
    if (!names.empty()) set_synthetic_modifiers(key_event_modifiers(modifier_flags(names)));
    // The caller must bind this guard to a variable. As a discarded temporary it would clear the
    // modifiers before the first event is posted.
    return Cleanup([] { set_synthetic_modifiers(std::nullopt); });
}

// A key event as the queue carries it: the key packed as its kind above its
// value (a character or a function-key number).
ev::KeyInput key_input_of(const KeyEvent& event) {
    // The kind is widened to 64 bits before the shift, so it lands in the upper half: a kind of 1
    // with the value 0x61 packs to 0x100000061. The cast of the phase relies on both phase types
    // using the same numbers.
    return {event.text, (std::uint64_t(event.key.kind()) << 32) | std::uint64_t(event.key.value()),
            static_cast<ev::KeyPhase>(event.phase), event.modifiers};
}

// An absent phase means down. The result is empty only for a name that was given and not
// recognised, which is why the caller may dereference the phase in its message.
std::optional<std::uint8_t> key_phase(const std::optional<std::string>& phase) {
    if (!phase || *phase == "down") return KeyEvent::pressed;
    if (*phase == "repeat") return KeyEvent::repeated;
    if (*phase == "up") return KeyEvent::released;
    return std::nullopt;
}

// An absent phase means began; as with `key_phase`, an empty result implies that a name was given.
std::optional<ev::TouchPhase> touch_phase(const std::optional<std::string>& phase) {
    if (!phase || *phase == "began") return ev::TouchPhase::Began;
    if (*phase == "moved") return ev::TouchPhase::Moved;
    if (*phase == "ended") return ev::TouchPhase::Ended;
    if (*phase == "cancelled") return ev::TouchPhase::Cancelled;
    return std::nullopt;
}

// Resolves the element and posts one event built at its point.
template <class Build>
Response post_at(std::string_view id, const std::optional<StepPoint>& at, Build build) {
    const auto node = resolve_element(id);
    if (!node) return node.error();
    // The optional position is passed on as it is, so `element_point` decides where an event
    // without one lands.
    post_and_drain(*node, build(element_point(*node, point_of(at))));
    return Response::success();
}

// Began, `steps` changed events and ended, each drained before the next.
template <class Build>
Response post_gesture(std::string_view id, std::optional<std::uint32_t> steps, Build build) {
    const auto node = resolve_element(id);
    if (!node) return node.error();
    // Computed once, so the gesture keeps its point even if a handler moves the element between
    // events.
    const ev::Point centre = element_point(*node);
    const std::uint32_t count = gesture_steps(steps);
    post_and_drain(*node, build(centre, ev::Phase::Began, 0u, count));
    // The index starts at 1, so the last changed event already carries the full amount. Began is
    // built with index 0 and ended with index `count`.
    for (std::uint32_t i = 1; i <= count; ++i) post_and_drain(*node, build(centre, ev::Phase::Changed, i, count));
    post_and_drain(*node, build(centre, ev::Phase::Ended, count, count));
    return Response::success();
}

std::optional<ScrollEdge> scroll_edge(std::string_view edge) {
    if (edge == "top") return ScrollEdge::Top;
    if (edge == "bottom") return ScrollEdge::Bottom;
    if (edge == "leading") return ScrollEdge::Leading;
    if (edge == "trailing") return ScrollEdge::Trailing;
    return std::nullopt;
}

}  // namespace

// Scrolls in one of three ways: to a named edge, to an offset, or, with neither given, by
// revealing the element in the scroll area around it. An edge takes precedence over an offset.
Response scroll_to(const op::ScrollTo& step) {
    const auto node = resolve_element(step.id);
    if (!node) return node.error();
    const std::string id = script::quoted(step.id);
    std::optional<ScrollTarget> target;
    if (step.edge) {
        const auto edge = scroll_edge(*step.edge);
        if (!edge)
            return Response::error(
                fmt::format("scroll_to: unknown edge {} (top|bottom|leading|trailing)", script::quoted(*step.edge)),
                false);
        target = *edge;
    } else if (step.x || step.y) {
        // A missing axis becomes 0 and does not keep its current position: `x` 120 alone asks for
        // the offset (120, 0).
        target = ScrollOffset{step.x.value_or(0), step.y.value_or(0)};
    }
    if (target) {
        const bool scrolled = with_tree([&](NodeTree& nodes) {
            // Instant motion avoids an animation that the next step would have to wait for.
            return nodes.scroll_to(*node, *target, ScrollMotion::Instant);
        });
        if (!scrolled)
            return Response::error(fmt::format("scroll_to: {} does not support this scroll target", id), true);
    } else if (!with_tree([&](NodeTree& nodes) { return nodes.scroll_reveal(*node, ScrollMotion::Instant); })) {
        return Response::error(fmt::format("scroll_to: {} has no enclosing scroll", id), true);
    }
    drain_effects();
    return Response::success();
}

// Checks the element much as a user would meet it, settled, with a visible frame and enabled,
// before posting. The checks come before the modifiers are held, so a refused tap leaves no
// synthetic input behind.
Response tap(const op::Tap& step) {
    if (auto early = if_present_answer(step.id, step.if_present)) return std::move(*early);
    // A step marked `if_present` does not wait for the interface to settle.
    if (!step.if_present) {
        if (auto busy = settled(); !busy) return std::move(busy.error());
    }
    if (auto shown = require_visible_frame(step.id); !shown) return std::move(shown.error());
    const auto state = element_accessibility(step.id);
    if (!state) return state.error();
    if (!state->enabled) return Response::error(fmt::format("{} is disabled", script::quoted(step.id)), true);
    const auto node = resolve_element(step.id);
    if (!node) return node.error();
    const ev::Point point = element_point(*node, point_of(step.at));
    // An absent count and a count of 0 both give one tap.
    const std::uint32_t count = std::max(step.repeat.value_or(1), 1u);
    // Lives until the function returns, so the modifiers are still held while the effects of the
    // taps are drained.
    const auto held = hold_modifiers(step.modifiers);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Both events are posted in each round, so handlers for clicks and handlers for taps are
        // each reached.
        post_event(*node, ev::Clicked{});
        post_event(*node, ev::Tap{point});
    }
    // One drain covers all repeats; the taps are queued together and not one by one as in a drag.
    drain_effects();
    return Response::success();
}

// Sends one key event to the named element or, without a name, to the focused node. The event is
// either typed text or a plain key, decided by the modifiers, the target and the key's name.
Response key(const op::Key& step) {
    std::optional<NodeId> target;
    if (step.id) {
        auto node = resolve_element(*step.id);
        if (!node) return node.error();
        target = *node;
    } else {
        target = focused_node();
        if (!target) return Response::error("nothing has focus — name an `id`, or `focus:` a piece first", true);
    }
    const auto phase = key_phase(step.phase);
    if (!phase)
        return Response::error(fmt::format("unknown key phase {} (down, repeat or up)", script::quoted(*step.phase)), false);

    const ModifierFlags flags = key_modifier_flags(step.modifiers);
    // Shift is left out on purpose of the test: Shift with "A" can still type a letter, whereas
    // Control with "A" is a command and carries no text.
    const bool shortcut = flags.has(ModifierFlags::primary) || flags.has(ModifierFlags::alt) ||
                          flags.has(ModifierFlags::control);
    // All three conditions are needed. "Enter" is sent as a key even to a target that takes text.
    const bool typed = !shortcut && spec_sets_contain_both(target->packed()) && !is_named_key(step.key);
    // Starts from the text's own key and without text, so a name that `Key::parse` does not know
    // below still has a usable key.
    KeyEvent event{std::nullopt, key_of_text(step.key)};
    if (typed) {
        // The whole string goes along as text, so "abc" arrives complete although its key is
        // unidentified.
        event.text = step.key;
    } else if (auto named = Key::parse(step.key)) {
        event.key = *named;
    }
    event.modifiers = key_event_modifiers(flags);
    post_and_drain(*target, key_input_of(event.with_phase(*phase)));
    return Response::success();
}

// One half of a press per step: pressing and releasing take two steps, the second with `release`
// set.
Response press(const op::Press& step) {
    return post_at(step.id, step.at, [&](ev::Point point) {
        return ev::Press{point, step.release ? ev::PressState::Released : ev::PressState::Pressed};
    });
}

Response long_press(const op::LongPress& step) {
    return post_at(step.id, step.at, [](ev::Point point) { return ev::LongPress{point}; });
}

Response double_tap(const op::DoubleTap& step) {
    return post_at(step.id, step.at, [](ev::Point point) { return ev::DoubleTap{point}; });
}

// Posts entering by default and leaving when `leave` is set; the pointer's position goes along in
// both cases.
Response hover(const op::Hover& step) {
    return post_at(step.id, step.at, [&](ev::Point point) {
        return ev::Hover{point, step.leave ? ev::HoverPhase::Left : ev::HoverPhase::Entered};
    });
}

// Sends all points as one event in which every touch has the same phase. A gesture over time is
// made of several such steps.
Response touches(const op::Touches& step) {
    const auto node = resolve_element(step.id);
    if (!node) return node.error();
    const auto phase = touch_phase(step.phase);
    if (!phase)
        return Response::error(
            fmt::format("unknown touch phase {} (began, moved, ended or cancelled)", script::quoted(*step.phase)), false);
    ev::Pointer event;
    // The position in the list serves as the touch's identity, so two points become touches 0 and
    // 1. Later steps should list the fingers in the same order to continue them.
    for (std::size_t i = 0; i < step.points.size(); ++i)
        event.touches.push_back({i, point_of(step.points[i]), 1.0, *phase, PointerDevice::Touch});
    post_and_drain(*node, std::move(event));
    return Response::success();
}

// Announces which kind of pointer is in use. The event is posted without a node, since it concerns
// no single element.
Response pointer(const op::Pointer& step) {
    std::optional<PointerDevice> device;
    if (step.kind == "touch") device = PointerDevice::Touch;
    if (step.kind == "mouse") device = PointerDevice::Mouse;
    if (step.kind == "stylus") device = PointerDevice::Pen;
    if (!device)
        return Response::error(fmt::format("unknown pointer kind {} (touch, mouse or stylus)", script::quoted(step.kind)),
                               false);
    post_event(std::nullopt, ev::PointerKind{*device});
    drain_effects();
    return Response::success();
}

// Moves in a straight line between two points. Each translation is measured from the start and not
// from the previous event.
Response drag(const op::Drag& step) {
    const auto node = resolve_element(step.id);
    if (!node) return node.error();
    const ev::Point from = point_of(step.from);
    const ev::Point to = point_of(step.to);
    const std::uint32_t count = gesture_steps(step.steps);
    // Held from before the first event until the function returns, so the whole drag sees the same
    // modifiers.
    const auto held = hold_modifiers(step.modifiers);
    post_and_drain(*node, ev::Pan{from, {}, ev::Phase::Began});
    for (std::uint32_t i = 1; i <= count; ++i) {
        // The division is done in floating point. From x 0 to x 100 in 4 steps gives 25, 50, 75
        // and 100.
        const double share = double(i) / count;
        const ev::Point at{from.x + (to.x - from.x) * share, from.y + (to.y - from.y) * share};
        post_and_drain(*node, ev::Pan{at, {at.x - from.x, at.y - from.y}, ev::Phase::Changed});
    }
    // Posted ahead of the ended event and not drained by itself, so the velocity is already queued
    // when the drag finishes.
    if (step.velocity) post_event(*node, ev::Swipe{point_of(*step.velocity), GestureKind::Pan});
    post_and_drain(*node, ev::Pan{to, {to.x - from.x, to.y - from.y}, ev::Phase::Ended});
    return Response::success();
}

Response pan(const op::Pan& step) {
    return post_gesture(step.id, step.steps, [&](ev::Point centre, ev::Phase phase, std::uint32_t, std::uint32_t n) {
        // Each changed event carries an equal share of the distance: 40 in 4 steps is 10 per
        // event. Began and ended carry none, so the shares add up to the requested distance.
        const ev::Point translation =
            phase == ev::Phase::Changed ? ev::Point{step.by.x / n, step.by.y / n} : ev::Point{};
        return ev::Pan{centre, translation, phase};
    });
}

Response pinch(const op::Pinch& step) {
    return post_gesture(step.id, step.steps, [&](ev::Point centre, ev::Phase phase, std::uint32_t i, std::uint32_t n) {
        // The scale starts at 1, no change, and grows evenly: an amount of 2 in 4 steps gives
        // 1.25, 1.5, 1.75 and 2. The ended event takes the amount directly, free of rounding.
        const double scale = phase == ev::Phase::Ended ? step.amount : 1.0 + i * (step.amount - 1.0) / n;
        return ev::Pinch{scale, centre, phase};
    });
}

Response rotate(const op::Rotate& step) {
    return post_gesture(step.id, step.steps, [&](ev::Point centre, ev::Phase phase, std::uint32_t i, std::uint32_t n) {
        // Starts from 0 and carries the angle reached so far: an amount of 90 in 3 steps gives 30,
        // 60 and 90, and the ended event repeats the exact amount.
        const double angle = phase == ev::Phase::Ended ? step.amount : i * step.amount / n;
        return ev::Rotate{angle, centre, phase};
    });
}

}  // namespace kuv::script::detail
