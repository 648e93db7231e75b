/*
 * Recognises taps, double taps, presses, long presses and pans by advancing the state in a node's
 * record. Results are appended to `outputs` as events or timer requests; nothing is dispatched or
 * waited for here. A timer comes back through `on_timer` with the token it was given, so changing
 * or clearing the stored token is how a running timer is made void. Direct presses and pans share
 * `begin_press` and `end_press`, so a press may start by one route and end by the other.
 */
#include <kuv/gesture/recognisers.hpp>

#include <cmath>
#include <utility>

namespace kuv::gesture {
namespace {

// Two clicks closer than this in time and space make a double tap; the
// same interval swallows a click after a long press and spaces synthesised
// press pairs.
constexpr std::chrono::milliseconds tap_interval{300};
constexpr double double_tap_distance = 40;
// Applies to pans bound to an axis, which wait until their direction can be judged; a free pan is
// passed on at once.
constexpr double pan_start_distance = 3;
// A pan that begins farther than this has already moved too far for a long press.
constexpr double long_press_slop = 5;
// Movement during a pan beyond this cancels a long press.
constexpr double long_press_cancel_distance = 10;

double length(ev::Point vector) { return std::hypot(vector.x, vector.y); }
double distance(ev::Point a, ev::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Both limits are inclusive: a click 300 ms later and exactly 40 away, such as (24, 32) from (0,
// 0), still counts.
bool follows_closely(ev::Point earlier_at, GestureTime earlier_time, ev::Point at, GestureTime now) {
    return now - earlier_time <= tap_interval && distance(earlier_at, at) <= double_tap_distance;
}

// An exact diagonal satisfies either axis. A translation of (9, 1) is horizontal and fails the
// vertical test, since 1 is less than 9.
bool is_on_axis(PanAxis axis, ev::Point translation) {
    const double across = std::abs(translation.y), along = std::abs(translation.x);
    switch (axis) {
    case PanAxis::Horizontal: return across <= along;
    case PanAxis::Vertical: return across >= along;
    default: return true;
    }
}

void emit_press(GestureOutputs& outputs, ev::Point at, bool pressed) {
    outputs.emplace_back(Event(ev::Press{at, pressed ? ev::PressState::Pressed : ev::PressState::Released}));
}

void emit_touch(GestureOutputs& outputs, ev::Point at, ev::TouchPhase phase) {
    outputs.emplace_back(Event(ev::Pointer{{ev::TouchPoint{.id = 0, .position = at, .pressure = 1.0, .phase = phase}}}));
}

void emit_pan(GestureOutputs& outputs, ev::Point at, ev::Point translation, ev::Phase phase) {
    outputs.emplace_back(Event(ev::Pan{at, translation, phase}));
}

// Taps and long presses draw from the same counter. A stored long-press token of 0 means that no
// timer is armed.
std::uint64_t next_token(RecogniserState& state) { return ++state.token_counter; }

// Replacing the stored token also voids the timer of an earlier press.
void arm_long_press(RecogniserState& state, GestureOutputs& outputs) {
    state.long_press_token = next_token(state);
    outputs.emplace_back(TimerRequest{TimerKind::LongPress, state.long_press_token});
}

void begin_press(RecogniserState& state, ev::Point at, bool moved) {
    state.pressed = true;
    state.press_position = at;
    state.moved = moved;
    state.long_press_fired = false;
}

// Must run before the next `begin_press`, which clears `long_press_fired`. After a long press
// released at 1000 ms, a click before 1300 ms is swallowed by `on_click`.
void end_press(RecogniserState& state, GestureTime now) {
    state.pressed = false;
    state.long_press_token = 0;
    state.last_release = now;
    // The click that follows a long press belongs to it.
    if (state.long_press_fired) state.suppress_taps_until = now + tap_interval;
}

// Double tap with tap on: a single tap waits for its timer.
void click_with_pending_tap(RecogniserState& state, ev::Point at, GestureTime now, GestureOutputs& outputs) {
    // Taking the pending tap out also voids its timer, whose token then matches nothing.
    const auto pending = std::exchange(state.pending_tap, std::nullopt);
    // The double tap starts no new pending tap: its timer would deliver a
    // stray tap after every double tap.
    if (pending && follows_closely(pending->at, pending->time, at, now)) {
        outputs.emplace_back(Event(ev::DoubleTap{at}));
        return;
    }
    // Too late or too far away to pair up, so the earlier tap is delivered now, ahead of the new
    // one that starts waiting.
    if (pending) outputs.emplace_back(Event(ev::Tap{pending->at}));
    state.pending_tap = PendingTap{at, now, next_token(state)};
    outputs.emplace_back(TimerRequest{TimerKind::Tap, state.pending_tap->token});
}

// Double tap with tap off: every click is a tap at once.
void click_with_previous_tap(RecogniserState& state, ev::Point at, GestureTime now, GestureOutputs& outputs) {
    // The earlier click is used up here, so a third quick click begins a new pair instead of
    // making a second double tap.
    const auto previous = std::exchange(state.previous_tap, std::nullopt);
    if (previous && follows_closely(previous->at, previous->time, at, now)) {
        outputs.emplace_back(Event(ev::DoubleTap{at}));
    } else {
        state.previous_tap = PreviousTap{at, now};
    }
    outputs.emplace_back(Event(ev::Tap{at}));
}

void pan_began(GestureRecord& record, const ev::Pan& pan, GestureOutputs& outputs) {
    RecogniserState& state = record.recogniser;
    const double moved = length(pan.translation);
    if (record.press || record.long_press) {
        // The press belongs where the pointer went down, not where the pan was noticed: at (9, 5)
        // with a translation of (4, 0) that is (5, 5). Having moved 4, it may still become a long
        // press.
        const ev::Point origin{pan.at.x - pan.translation.x, pan.at.y - pan.translation.y};
        begin_press(state, origin, moved > long_press_slop);
        if (record.press) emit_press(outputs, origin, true);
        if (moved <= long_press_slop && record.long_press) arm_long_press(state, outputs);
    }
    if (record.touches) emit_touch(outputs, pan.at, ev::TouchPhase::Began);
    if (record.pan_axis == PanAxis::Free) {
        emit_pan(outputs, pan.at, pan.translation, pan.phase);
    } else if (moved >= pan_start_distance) {
        const bool on_axis = is_on_axis(record.pan_axis, pan.translation);
        // The first translation is long enough to judge, so the axis decision is final for this
        // pan.
        state.pan_state = on_axis ? PanState::Active : PanState::Rejected;
        if (on_axis) emit_pan(outputs, pan.at, pan.translation, pan.phase);
    } else {
        // Too short to judge: the start is kept so that it can be sent later as the pan's
        // beginning.
        state.pan_state = PanState::Pending;
        state.pan_start_at = pan.at;
        state.pan_start_translation = pan.translation;
    }
}

// A pending pan that moved far enough on its axis starts with its first update.
bool start_pending_pan(const GestureRecord& record, const ev::Pan& pan, GestureOutputs& outputs) {
    const RecogniserState& state = record.recogniser;
    if (length(pan.translation) < pan_start_distance || !is_on_axis(record.pan_axis, pan.translation)) return false;
    // The withheld beginning goes out before the current update, so the receiver does not get a
    // pan without its start.
    emit_pan(outputs, state.pan_start_at, state.pan_start_translation, ev::Phase::Began);
    emit_pan(outputs, pan.at, pan.translation, pan.phase);
    return true;
}

void pan_changed(GestureRecord& record, const ev::Pan& pan, GestureOutputs& outputs) {
    RecogniserState& state = record.recogniser;
    // Loses the long press but not the press, whose release still follows at the end. Movement of
    // exactly 10 is still tolerated.
    if (length(pan.translation) > long_press_cancel_distance && !state.moved && (record.press || record.long_press)) {
        state.moved = true;
        state.long_press_token = 0;
    }
    if (record.touches) emit_touch(outputs, pan.at, ev::TouchPhase::Moved);
    if (record.pan_axis == PanAxis::Free || state.pan_state == PanState::Active) {
        emit_pan(outputs, pan.at, pan.translation, pan.phase);
    } else if (state.pan_state == PanState::Pending && length(pan.translation) >= pan_start_distance) {
        // Decided once, at the first update that has moved at least 3. A rejected pan stays silent
        // until it ends, even if it later turns onto the axis.
        state.pan_state = start_pending_pan(record, pan, outputs) ? PanState::Active : PanState::Rejected;
    }
}

void pan_ended(GestureRecord& record, const ev::Pan& pan, GestureTime now, GestureOutputs& outputs) {
    RecogniserState& state = record.recogniser;
    // A press already ended by a release or a cancel must not be released twice.
    if ((record.press || record.long_press) && state.pressed) {
        end_press(state, now);
        if (record.press) emit_press(outputs, pan.at, false);
    }
    if (record.touches) emit_touch(outputs, pan.at, ev::TouchPhase::Ended);
    if (record.pan_axis == PanAxis::Free) {
        emit_pan(outputs, pan.at, pan.translation, pan.phase);
        return;
    }
    // The state returns to idle whatever the outcome, ready for the next pan.
    switch (std::exchange(state.pan_state, PanState::Idle)) {
    case PanState::Active: emit_pan(outputs, pan.at, pan.translation, pan.phase); break;
    // A pan whose last update is the first to go far enough still gives both a beginning and an
    // end. The result is not needed, as the state is already idle.
    case PanState::Pending: start_pending_pan(record, pan, outputs); break;
    default: break;
    }
}

} // namespace

void recognise(GestureRecord& record, const Event& input, GestureTime now, GestureOutputs& outputs) {
    if (const auto* tap = input.get<ev::Tap>()) {
        on_click(record, tap->at, now, outputs);
    } else if (const auto* press = input.get<ev::Press>()) {
        on_press(record, press->at, press->down != ev::PressState::Released, now, outputs);
    } else if (const auto* pan = input.get<ev::Pan>()) {
        on_pan(record, *pan, now, outputs);
    }
}

void on_press(GestureRecord& record, ev::Point at, bool pressed, GestureTime now, GestureOutputs& outputs) {
    RecogniserState& state = record.recogniser;
    if (pressed) {
        begin_press(state, at, false);
        if (record.long_press) arm_long_press(state, outputs);
    } else {
        // Drops a release that has no press to end, for example the real one that arrives after
        // `on_cancel`.
        if (!state.pressed) return;
        end_press(state, now);
    }
    emit_press(outputs, at, pressed);
}

void on_click(GestureRecord& record, ev::Point at, GestureTime now, GestureOutputs& outputs) {
    RecogniserState& state = record.recogniser;
    if (now < state.suppress_taps_until) {
        // One click is swallowed per long press, so a second one inside the interval gets through.
        state.suppress_taps_until = {};
        return;
    }
    // A click that came without its own press and release gets a pair.
    if (record.press && !state.pressed && now - state.last_release > tap_interval) {
        emit_press(outputs, at, true);
        emit_press(outputs, at, false);
        // Counts as a release, so a second click within 300 ms gets no further pair.
        state.last_release = now;
    }
    // Without the option each click is a plain tap, even when double taps are enabled.
    if (record.double_tap_option && record.double_tap) {
        if (record.tap) {
            click_with_pending_tap(state, at, now, outputs);
        } else {
            click_with_previous_tap(state, at, now, outputs);
        }
        return;
    }
    outputs.emplace_back(Event(ev::Tap{at}));
}

void on_pan(GestureRecord& record, const ev::Pan& pan, GestureTime now, GestureOutputs& outputs) {
    switch (pan.phase) {
    case ev::Phase::Began: pan_began(record, pan, outputs); break;
    case ev::Phase::Changed: pan_changed(record, pan, outputs); break;
    default: pan_ended(record, pan, now, outputs); break;
    }
}

// Checks the timer against the current state, since it may have been overtaken. A tap needs its
// own pending entry; a long press needs its token, a press still down and no large movement.
void on_timer(GestureRecord& record, TimerRequest timer, GestureOutputs& outputs) {
    RecogniserState& state = record.recogniser;
    if (timer.kind == TimerKind::Tap) {
        if (!state.pending_tap || state.pending_tap->token != timer.token) return;
        outputs.emplace_back(Event(ev::Tap{state.pending_tap->at}));
        state.pending_tap.reset();
        return;
    }
    if (timer.token == 0 || timer.token != state.long_press_token || state.moved || !state.pressed) return;
    state.long_press_token = 0;
    // Tells `end_press` to swallow the click that the release may bring.
    state.long_press_fired = true;
    outputs.emplace_back(Event(ev::LongPress{state.press_position}));
}

// The release is reported at the position where the press began, as no later one is known. The
// waiting tap is dropped and its timer finds nothing. With the pan idle, further updates of an
// axis-bound pan give no pan events.
void on_cancel(GestureRecord& record, GestureTime now, GestureOutputs& outputs) {
    RecogniserState& state = record.recogniser;
    if (state.pressed) {
        end_press(state, now);
        emit_press(outputs, state.press_position, false);
    }
    state.pending_tap.reset();
    state.pan_state = PanState::Idle;
}

} // namespace kuv::gesture
