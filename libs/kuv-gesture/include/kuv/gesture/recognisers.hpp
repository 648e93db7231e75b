// The recogniser steps: each turns one raw input of a node (a click, a press
// or release, a pan update), a completed timer or a cancel into gesture
// events and timer requests, appended in order to `outputs`. The event pump
// passes the current time of the monotonic clock, tests any time they like.
//
//   Outputs outputs;
//   gesture::on_click(record, {10, 20}, now, outputs);
//   // a Tap, or a TimerRequest{Tap, token} while a double tap may follow
#pragma once

#include <kuv/core/event.hpp>
#include <kuv/gesture/gesture.hpp>

#include <chrono>
#include <cstdint>
#include <variant>
#include <vector>

namespace kuv {

enum class TimerKind : std::uint8_t {
    LongPress,  // 500 ms
    Tap,        // 300 ms
};

struct TimerRequest {
    TimerKind kind = TimerKind::Tap;
    std::uint64_t token = 0;
    friend bool operator==(const TimerRequest&, const TimerRequest&) = default;
};

using GestureOutput = std::variant<Event, TimerRequest>;
using GestureOutputs = std::vector<GestureOutput>;

namespace gesture {

inline constexpr std::chrono::milliseconds long_press_delay{500};
inline constexpr std::chrono::milliseconds tap_delay{300};

// Selects the step by the input's kind: Tap (a click), Press, Pan; other
// kinds give nothing.
void recognise(GestureRecord& record, const Event& input, GestureTime now, GestureOutputs& outputs);

void on_click(GestureRecord& record, ev::Point at, GestureTime now, GestureOutputs& outputs);
void on_press(GestureRecord& record, ev::Point at, bool pressed, GestureTime now, GestureOutputs& outputs);
void on_pan(GestureRecord& record, const ev::Pan& pan, GestureTime now, GestureOutputs& outputs);
// A timer task of this record completed.
void on_timer(GestureRecord& record, TimerRequest timer, GestureOutputs& outputs);
// The node's subtree was disabled: a press in progress ends, pending taps
// and pans are dropped. Disabling runs it on every node with a record that
// reports disabled, not only on those with a press in progress, so pending
// taps and pans of disabled nodes end too.
void on_cancel(GestureRecord& record, GestureTime now, GestureOutputs& outputs);

} // namespace gesture

} // namespace kuv
