/*
 * Feeds raw clicks, presses, pans, timer expiries and cancels to the gesture recognisers and
 * compares what comes out, as short strings, with tables of scenarios. One GestureRecord is kept
 * for all steps of a scenario and carries the state between them: pending taps, armed timers,
 * waiting pans. No real timer runs: a recogniser asks for one through an output with a token, and
 * a later step hands a token back to play the expiry. Both the strings and their order are
 * compared, so the tables also fix the sequence of outputs.
 */
#include <kuv/gesture/recognisers.hpp>

#include "point_text.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace kuv::testing {
namespace {

using namespace std::chrono_literals;

// One raw input at a time.
struct Input {
    // Click is fed in as a tap event, the same type the recogniser may put out again; Press and
    // Release are one event type with two states.
    enum class Kind { Click, Press, Release, Pan, Timer, Cancel } kind;
    // Not used for Timer, because on_timer takes no time.
    std::chrono::milliseconds since_start{0};
    ev::Point at{};
    // Total movement since the pan began, not since the last update, so the starting point is at
    // minus translation: {12, 10} with {2, 0} began at {10, 10}.
    ev::Point translation{};
    ev::Phase phase = ev::Phase::Began;
    TimerRequest timer{};
};

using std::chrono::milliseconds;

Input click(milliseconds now, ev::Point at) { return {Input::Kind::Click, now, at}; }
Input press(milliseconds now, ev::Point at) { return {Input::Kind::Press, now, at}; }
Input release(milliseconds now, ev::Point at) { return {Input::Kind::Release, now, at}; }
Input pan(milliseconds now, ev::Phase phase, ev::Point at, ev::Point translation) {
    return {Input::Kind::Pan, now, at, translation, phase};
}
// An expiry is told apart by kind and token alone. This lets a scenario deliver a token late,
// twice or after it was outdated.
Input timer(TimerKind kind, std::uint64_t token) { return {Input::Kind::Timer, {}, {}, {}, ev::Phase::Began, {kind, token}}; }
// A cancel has a time but no position, so any position in its outputs must come from the record.
Input cancel(milliseconds now) { return {Input::Kind::Cancel, now}; }

// Outputs in a compact form: "tap 1,2", "double 1,2", "long 1,2",
// "press 1,2 down|up", "touch 1,2 <phase>", "pan 1,2 +3,4 <phase>",
// "timer tap|long <token>".
std::string describe(const GestureOutput& output) {
    if (const auto* request = std::get_if<TimerRequest>(&output)) {
        return std::string("timer ") + (request->kind == TimerKind::Tap ? "tap " : "long ") +
               std::to_string(request->token);
    }
    // An output that is not a timer request must be an event; std::get throws otherwise. Positions
    // go through point(), which cuts off fractions, so the scenarios use whole numbers.
    const Event& event = std::get<Event>(output);
    if (const auto* tap = event.get<ev::Tap>()) return "tap " + point(tap->at);
    if (const auto* twice = event.get<ev::DoubleTap>()) return "double " + point(twice->at);
    if (const auto* held = event.get<ev::LongPress>()) return "long " + point(held->at);
    if (const auto* pressed = event.get<ev::Press>()) return "press " + point(pressed->at) + (pressed->down == ev::PressState::Pressed ? " down" : " up");
    if (const auto* touches = event.get<ev::Pointer>()) {
        // Each touch output stands for one finger with id 0 and full pressure. These are checked
        // here because the string leaves them out; at(0) throws if the list is empty.
        const auto& touch = touches->touches.at(0);
        EXPECT_EQ(touches->touches.size(), 1u);
        EXPECT_EQ(touch.id, 0u);
        EXPECT_EQ(touch.pressure, 1.0);
        // Phase numbers of touches and pans are not the same: the end of a pan prints as 3 on the
        // touch and as 2 on the pan.
        return "touch " + point(touch.position) + " " + std::to_string(static_cast<int>(touch.phase));
    }
    if (const auto* moved = event.get<ev::Pan>()) {
        return "pan " + point(moved->at) + " +" + point(moved->translation) + " " + std::to_string(static_cast<int>(moved->phase));
    }
    // An event type not listed above still yields a string, so an unexpected output fails the
    // comparison and shows its code.
    return "kind " + std::to_string(event.code());
}

// Changes the record in place and returns this input's outputs in the order they were produced.
// The output list is new for each call, so nothing from an earlier step is mixed in.
std::vector<std::string> feed(GestureRecord& record, const Input& input) {
    GestureOutputs outputs;
    const GestureTime now = GestureTime{} + input.since_start;
    switch (input.kind) {
    case Input::Kind::Click: gesture::recognise(record, Event(ev::Tap{input.at}), now, outputs); break;
    case Input::Kind::Press: gesture::recognise(record, Event(ev::Press{input.at, ev::PressState::Pressed}), now, outputs); break;
    case Input::Kind::Release: gesture::recognise(record, Event(ev::Press{input.at, ev::PressState::Released}), now, outputs); break;
    case Input::Kind::Pan:
        gesture::recognise(record, Event(ev::Pan{input.at, input.translation, input.phase}), now, outputs);
        break;
    case Input::Kind::Timer: gesture::on_timer(record, input.timer, outputs); break;
    case Input::Kind::Cancel: gesture::on_cancel(record, now, outputs); break;
    }
    std::vector<std::string> described;
    for (const auto& output : outputs) described.push_back(describe(output));
    return described;
}

// Scenarios name just what they switch on, in the order declared here, as designated initialisers
// require.
struct Settings {
    bool press = false, long_press = false, tap = false, double_tap = false, touches = false;
    PanAxis axis = PanAxis::Free;
};

// Writes the fields directly, without the gesture table. The double tap bit and its option are set
// together, so no scenario has one without the other.
GestureRecord record_with(Settings settings) {
    GestureRecord record;
    record.press = settings.press;
    record.long_press = settings.long_press;
    record.tap = settings.tap;
    record.double_tap = record.double_tap_option = settings.double_tap;
    record.touches = settings.touches;
    record.pan_axis = settings.axis;
    return record;
}

using Outputs = std::vector<std::string>;

// An empty expected list is a check too: the input must produce nothing at all.
struct Step {
    Input input;
    Outputs expected;
};

struct Scenario {
    std::string name;
    Settings settings;
    std::vector<Step> steps;
};

// Each scenario gets its own record, which is why its tokens start again at 1. Failures do not
// stop the run, so one wrong step can make later steps of the same scenario fail as well; read the
// lowest step number first.
void run(const std::vector<Scenario>& scenarios) {
    for (const auto& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        GestureRecord record = record_with(scenario.settings);
        for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            EXPECT_EQ(feed(record, scenario.steps[i].input), scenario.steps[i].expected);
        }
    }
}

// With both on, a click is held back until a second click or the timer decides between tap and
// double tap.
const Settings taps{.tap = true, .double_tap = true};

// Raw presses and releases are reported even with the press setting off. A release carries its own
// position, not that of the press, and needs a press before it. When a long press is armed, the
// timer request comes before the press output, and each arming takes the next token.
TEST(GestureRecognisers, PressAndRelease) {
    run({
        {"press then release", {}, {{press(1000ms, {5, 6}), {"press 5,6 down"}}, {release(1100ms, {7, 8}), {"press 7,8 up"}}}},
        {"a release without a press gives nothing", {}, {{release(1000ms, {5, 6}), {}}}},
        {"a press arms a long press with the next token",
         {.long_press = true},
         {{press(1000ms, {5, 6}), {"timer long 1", "press 5,6 down"}},
          {release(1100ms, {5, 6}), {"press 5,6 up"}},
          {press(2000ms, {5, 6}), {"timer long 2", "press 5,6 down"}}}},
    });
}

// Covers how two clicks pair up. Both limits are inclusive: 300 ms counts and 301 ms does not, and
// {24, 32} lies exactly 40 away, since 576 + 1024 = 1600. When the second click misses a limit,
// the first is put out as a tap at once and the second waits under a new token, so token 1 is
// stale from then on.
TEST(GestureRecognisers, Clicks) {
    // Without tap enabled nothing is held back: each click is a tap straight away, and a double
    // tap comes on top of the second. The double tap uses up the pair, so a third click 100 ms
    // later is only a tap. With press enabled, a click that had no recent release gets a made-up
    // press and release first; that pair counts as a release itself, so the click 200 ms later
    // gets none.
    run({
        {"a plain click is a tap", {}, {{click(1000ms, {3, 4}), {"tap 3,4"}}}},
        {"double tap within 0.3 s and 40", taps,
         {{click(1000ms, {0, 0}), {"timer tap 1"}},
          {click(1250ms, {30, 0}), {"double 30,0"}},
          {timer(TimerKind::Tap, 1), {}}}},
        {"exactly 0.3 s and exactly 40 still count", taps,
         {{click(0ms, {0, 0}), {"timer tap 1"}}, {click(300ms, {24, 32}), {"double 24,32"}}}},
        {"just past 0.3 s: the first becomes a tap", taps,
         {{click(0ms, {0, 0}), {"timer tap 1"}}, {click(301ms, {0, 0}), {"tap 0,0", "timer tap 2"}}}},
        {"too far: the first becomes a tap, the second waits", taps,
         {{click(1000ms, {0, 0}), {"timer tap 1"}},
          {click(1200ms, {50, 0}), {"tap 0,0", "timer tap 2"}},
          {timer(TimerKind::Tap, 1), {}},
          {timer(TimerKind::Tap, 2), {"tap 50,0"}},
          {timer(TimerKind::Tap, 2), {}}}},
        {"too late: the first becomes a tap", taps,
         {{click(1000ms, {0, 0}), {"timer tap 1"}}, {click(1500ms, {0, 0}), {"tap 0,0", "timer tap 2"}}}},
        {"double tap without tap: taps at once", {.double_tap = true},
         {{click(1000ms, {0, 0}), {"tap 0,0"}},
          {click(1100ms, {1, 1}), {"double 1,1", "tap 1,1"}},
          {click(1200ms, {2, 2}), {"tap 2,2"}}}},
        {"double tap needs its option", {.tap = true},
         {{click(1000ms, {0, 0}), {"tap 0,0"}}, {click(1100ms, {0, 0}), {"tap 0,0"}}}},
        {"a click without its own press gets a pair", {.press = true},
         {{click(1000ms, {2, 2}), {"press 2,2 down", "press 2,2 up", "tap 2,2"}},
          {click(1200ms, {2, 2}), {"tap 2,2"}},
          {click(1600ms, {2, 2}), {"press 2,2 down", "press 2,2 up", "tap 2,2"}}}},
        {"a click right after a real release gets no pair", {.press = true},
         {{press(1000ms, {2, 2}), {"press 2,2 down"}},
          {release(1100ms, {2, 2}), {"press 2,2 up"}},
          {click(1150ms, {2, 2}), {"tap 2,2"}}}},
    });
}

// A long press fires once per token, and the release after it is still reported. It then swallows
// one click, within a limit that excludes its end: 299 ms after the release is swallowed, 300 ms
// is a tap. This differs from the double tap limit, where 300 ms still counts.
TEST(GestureRecognisers, LongPress) {
    // Releasing or pressing again makes the earlier token stale, so an expiry that arrives late
    // does nothing. Tokens start at 1, and an expiry with token 0 must not match a record in which
    // nothing was armed.
    run({
        {"held long enough: one long press, then the click is swallowed", {.long_press = true, .tap = true},
         {{press(1000ms, {4, 4}), {"timer long 1", "press 4,4 down"}},
          {timer(TimerKind::LongPress, 1), {"long 4,4"}},
          {timer(TimerKind::LongPress, 1), {}},
          {release(1600ms, {4, 4}), {"press 4,4 up"}},
          {click(1650ms, {4, 4}), {}},
          {click(1700ms, {4, 4}), {"tap 4,4"}}}},
        {"the swallowing ends 0.3 s after the release", {.long_press = true, .tap = true},
         {{press(1000ms, {4, 4}), {"timer long 1", "press 4,4 down"}},
          {timer(TimerKind::LongPress, 1), {"long 4,4"}},
          {release(1600ms, {4, 4}), {"press 4,4 up"}},
          {click(1900ms, {4, 4}), {"tap 4,4"}}}},
        {"a click just inside 0.3 s after the release is swallowed", {.long_press = true, .tap = true},
         {{press(1000ms, {4, 4}), {"timer long 1", "press 4,4 down"}},
          {timer(TimerKind::LongPress, 1), {"long 4,4"}},
          {release(1600ms, {4, 4}), {"press 4,4 up"}},
          {click(1899ms, {4, 4}), {}}}},
        {"released in time: the timer's token is stale", {.long_press = true},
         {{press(1000ms, {4, 4}), {"timer long 1", "press 4,4 down"}},
          {release(1200ms, {4, 4}), {"press 4,4 up"}},
          {timer(TimerKind::LongPress, 1), {}}}},
        {"a newer press outdates the older timer", {.long_press = true},
         {{press(1000ms, {4, 4}), {"timer long 1", "press 4,4 down"}},
          {release(1100ms, {4, 4}), {"press 4,4 up"}},
          {press(1200ms, {4, 4}), {"timer long 2", "press 4,4 down"}},
          {timer(TimerKind::LongPress, 1), {}},
          {timer(TimerKind::LongPress, 2), {"long 4,4"}}}},
        {"token 0 never fires", {}, {{press(1000ms, {4, 4}), {"press 4,4 down"}}, {timer(TimerKind::LongPress, 0), {}}}},
    });
}

// With a fixed axis, a pan waits until it has moved 3 along that axis. The held begin is then
// replayed with its own position and translation before the current update, so whoever receives
// the pan still sees a begin first. An end can trigger the replay too: 5 along the axis gives
// begin and end, while 2 gives nothing.
TEST(GestureRecognisers, PanThresholds) {
    // Rejection lasts until the next begin: after {6, 0} on a vertical pan, {6, 10} gives nothing
    // although it has moved 10 downwards. A free axis has no threshold, so even a begin of {0, 0}
    // is put out.
    run({
        {"free axis: every update is a pan", {},
         {{pan(1000ms, ev::Phase::Began, {10, 10}, {0, 0}), {"pan 10,10 +0,0 0"}},
          {pan(1100ms, ev::Phase::Changed, {11, 10}, {1, 0}), {"pan 11,10 +1,0 1"}},
          {pan(1200ms, ev::Phase::Ended, {11, 10}, {1, 0}), {"pan 11,10 +1,0 2"}}}},
        {"a short begin waits; reaching 3 on the axis replays it", {.axis = PanAxis::Horizontal},
         {{pan(1000ms, ev::Phase::Began, {12, 10}, {2, 0}), {}},
          {pan(1100ms, ev::Phase::Changed, {14, 11}, {4, 1}), {"pan 12,10 +2,0 0", "pan 14,11 +4,1 1"}},
          {pan(1200ms, ev::Phase::Changed, {20, 11}, {10, 1}), {"pan 20,11 +10,1 1"}},
          {pan(1300ms, ev::Phase::Ended, {20, 11}, {10, 1}), {"pan 20,11 +10,1 2"}}}},
        {"a long begin on the axis starts at once", {.axis = PanAxis::Vertical},
         {{pan(1000ms, ev::Phase::Began, {10, 14}, {0, 4}), {"pan 10,14 +0,4 0"}}}},
        {"the wrong axis rejects the pan", {.axis = PanAxis::Vertical},
         {{pan(1000ms, ev::Phase::Began, {12, 10}, {2, 0}), {}},
          {pan(1100ms, ev::Phase::Changed, {16, 10}, {6, 0}), {}},
          {pan(1200ms, ev::Phase::Changed, {16, 20}, {6, 10}), {}},
          {pan(1300ms, ev::Phase::Ended, {16, 20}, {6, 10}), {}},
          {pan(2000ms, ev::Phase::Began, {10, 14}, {0, 4}), {"pan 10,14 +0,4 0"}}}},
        {"a pending pan that ends far enough still starts", {.axis = PanAxis::Horizontal},
         {{pan(1000ms, ev::Phase::Began, {11, 10}, {1, 0}), {}},
          {pan(1100ms, ev::Phase::Ended, {15, 10}, {5, 0}), {"pan 11,10 +1,0 0", "pan 15,10 +5,0 2"}}}},
        {"a pending pan that ends short gives nothing", {.axis = PanAxis::Horizontal},
         {{pan(1000ms, ev::Phase::Began, {11, 10}, {1, 0}), {}}, {pan(1100ms, ev::Phase::Ended, {12, 10}, {2, 0}), {}}}},
    });
}

// With press and touches enabled, a pan also puts out a press and a touch, in the order press,
// touch, pan. The press goes down where the pan started, {12, 10} minus {2, 0}, and comes up at
// the last position; updates in between give no press output.
TEST(GestureRecognisers, PansPressAndTouch) {
    // A begin that has moved 4 arms the long press and one that has moved 6 does not, the limit
    // being 5. Once armed, movement of 11 passes the limit of 10 and makes the token stale. A long
    // press that fired during a pan swallows a click after the pan's end, just as after a plain
    // release.
    run({
        {"a pan carries its press and its touches", {.press = true, .touches = true},
         {{pan(1000ms, ev::Phase::Began, {12, 10}, {2, 0}), {"press 10,10 down", "touch 12,10 0", "pan 12,10 +2,0 0"}},
          {pan(1100ms, ev::Phase::Changed, {13, 10}, {3, 0}), {"touch 13,10 1", "pan 13,10 +3,0 1"}},
          {pan(1200ms, ev::Phase::Ended, {13, 10}, {3, 0}), {"press 13,10 up", "touch 13,10 3", "pan 13,10 +3,0 2"}}}},
        {"a begin within 5 arms the long press; moving beyond 10 disarms it", {.long_press = true},
         {{pan(1000ms, ev::Phase::Began, {14, 10}, {4, 0}), {"timer long 1", "pan 14,10 +4,0 0"}},
          {pan(1100ms, ev::Phase::Changed, {21, 10}, {11, 0}), {"pan 21,10 +11,0 1"}},
          {timer(TimerKind::LongPress, 1), {}}}},
        {"a begin beyond 5 arms nothing", {.long_press = true},
         {{pan(1000ms, ev::Phase::Began, {16, 10}, {6, 0}), {"pan 16,10 +6,0 0"}}, {timer(TimerKind::LongPress, 0), {}}}},
        {"a long press during a still pan swallows the next click", {.long_press = true},
         {{pan(1000ms, ev::Phase::Began, {10, 10}, {0, 0}), {"timer long 1", "pan 10,10 +0,0 0"}},
          {timer(TimerKind::LongPress, 1), {"long 10,10"}},
          {pan(1600ms, ev::Phase::Ended, {10, 10}, {0, 0}), {"pan 10,10 +0,0 2"}},
          {click(1700ms, {10, 10}), {}}}},
    });
}

// A cancel clears what is in flight. Only an open press produces an output, an up at the position
// where it went down, so that the down is not left unmatched; the real release that follows then
// gives nothing.
TEST(GestureRecognisers, Cancel) {
    // Pending taps and waiting pans are dropped without being reported. After the cancel, a
    // Changed with {10, 0} is well past the threshold of 3 but gives nothing, because the begin it
    // would have replayed is gone.
    run({
        {"a press in progress is released where it began", {},
         {{press(1000ms, {4, 5}), {"press 4,5 down"}}, {cancel(1100ms), {"press 4,5 up"}}, {release(1200ms, {4, 5}), {}}}},
        {"a pending tap is dropped", taps,
         {{click(1000ms, {0, 0}), {"timer tap 1"}}, {cancel(1100ms), {}}, {timer(TimerKind::Tap, 1), {}}}},
        {"a pending pan is dropped", {.axis = PanAxis::Horizontal},
         {{pan(1000ms, ev::Phase::Began, {11, 10}, {1, 0}), {}}, {cancel(1100ms), {}}, {pan(1200ms, ev::Phase::Changed, {20, 10}, {10, 0}), {}}}},
        {"an armed long press is disarmed", {.long_press = true},
         {{press(1000ms, {4, 5}), {"timer long 1", "press 4,5 down"}},
          {cancel(1100ms), {"press 4,5 up"}},
          {timer(TimerKind::LongPress, 1), {}}}},
        {"nothing in flight gives nothing", {}, {{cancel(1000ms), {}}}},
    });
}

} // namespace
} // namespace kuv::testing
