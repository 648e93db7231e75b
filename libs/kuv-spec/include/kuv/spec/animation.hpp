// The timing of an animation: its easing curve or spring, duration, delay,
// repeats and reversal, and the eased progress at a moment.
//
//   kuv::Animation fade{.easing = kuv::Easing::EaseOut, .duration_ms = 250};
//   auto [progress, finished] = fade.progress_at(kuv::monotonic_seconds() - started);
#pragma once

#include <cstdint>
#include <limits>

namespace kuv {

enum class Easing : std::uint8_t { Linear = 0, EaseIn = 1, EaseOut = 2, EaseInOut = 3, Spring = 4 };

struct AnimationProgress {
    double progress = 0;
    bool finished = false;
    friend bool operator==(const AnimationProgress&, const AnimationProgress&) = default;
};

struct Animation {
    static constexpr std::uint32_t repeat_forever = std::numeric_limits<std::uint32_t>::max();

    Easing easing = Easing::Linear;
    double response = 0;  // seconds; springs only
    double damping = 0;   // damping ratio; springs only
    std::uint32_t duration_ms = 0;
    std::uint32_t delay_ms = 0;
    std::uint32_t repeat = 0;  // extra cycles
    bool autoreverse = false;

    // The progress `seconds` after the animation started. A spring may
    // overshoot 1.
    AnimationProgress progress_at(double seconds) const;

    friend bool operator==(const Animation&, const Animation&) = default;
};

// The eased progress `elapsed` seconds into a cycle of `duration` seconds.
// Curves work on the fraction elapsed / duration limited to 0..1; a spring
// works on the elapsed time itself, whatever the duration.
double apply_easing(const Animation& animation, double elapsed, double duration);

} // namespace kuv
