/*
 * Turns elapsed time into animation progress. The time left after the delay is split into whole
 * cycles and a remainder, the remainder is mirrored on reversed cycles, and the easing curve maps
 * it to a value. Springs follow their own response and damping instead of the duration.
 */
#include <kuv/spec/animation.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kuv {

namespace {

double spring(const Animation& animation, double t) {
    if (t <= 0) return 0.0;
    if (animation.response <= 0) return 1.0;
    const double omega = 2 * std::numbers::pi / animation.response;
    const double zeta = std::max(animation.damping, 0.0);
    // Near critical damping the other two forms divide by a value close to zero, so this limit
    // form takes over.
    if (std::abs(zeta - 1) < 0.001) return 1 - (1 + omega * t) * std::exp(-omega * t);
    if (zeta < 1) {
        const double omega_d = omega * std::sqrt(1 - zeta * zeta);
        return 1 - std::exp(-zeta * omega * t) * (std::cos(omega_d * t) + (zeta * omega / omega_d) * std::sin(omega_d * t));
    }
    const double s = std::sqrt(zeta * zeta - 1);
    const double r1 = -omega * (zeta - s);
    const double r2 = -omega * (zeta + s);
    return 1 - (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
}

} // namespace

double apply_easing(const Animation& animation, double elapsed, double duration) {
    if (animation.easing == Easing::Spring) return spring(animation, elapsed);
    const double p = duration <= 0 ? 1.0 : std::clamp(elapsed / duration, 0.0, 1.0);
    switch (animation.easing) {
    case Easing::EaseIn: return p * p;
    case Easing::EaseOut: return 1 - (1 - p) * (1 - p);
    case Easing::EaseInOut: return p * p * (3 - 2 * p);
    default: return p;
    }
}

AnimationProgress Animation::progress_at(double seconds) const {
    const double e = seconds - delay_ms / 1000.0;
    // The negated test also catches NaN.
    if (!(e >= 0) || std::isinf(e)) return {0.0, false};
    const double d = duration_ms / 1000.0;
    if (d <= 0) return {1.0, true};
    const double cycles = std::floor(e / d);
    // A repeat of 1 means two cycles; with autoreverse the second runs backward, so the animation
    // finishes at 0.
    if (repeat != repeat_forever && cycles >= static_cast<double>(repeat) + 1)
        return {autoreverse && repeat % 2 == 1 ? 0.0 : 1.0, true};
    double r = e - d * cycles;
    // With d 0.2 and e 0.25, cycle 1 leaves 0.05, mirrored to 0.15.
    if (autoreverse && std::fmod(cycles, 2.0) == 1.0) r = d - r;
    if (r / d >= 1) return {1.0, false};
    return {apply_easing(*this, std::max(r / d, 0.0) * d, d), false};
}

} // namespace kuv
