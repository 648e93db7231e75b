/*
 * Works out a slider's usable range, value and increment, then decides whether a new position
 * counts as a move.
 */
#include <kuv/spec/input_props.hpp>

#include <algorithm>
#include <cmath>

namespace kuv {
namespace {

constexpr double least_increment = 1e-9;
constexpr double unmoved_distance = 0.001;

// NaN is caught first because clamping would pass it through.
double held(double value, double min, double max) { return std::isnan(value) ? min : std::clamp(value, min, max); }

} // namespace

SliderShape slider_shape(const SliderProps& props) {
    SliderShape shape;
    // Equal ends are usable; a NaN or infinite end is not.
    shape.usable = std::isfinite(props.min) && std::isfinite(props.max) && props.min <= props.max;
    if (shape.usable) {
        shape.min = props.min;
        shape.max = props.max;
    }
    shape.enabled = props.enabled && shape.usable;
    shape.value = shape.usable ? held(props.value, shape.min, shape.max) : shape.min;
    const bool stepped = props.step && std::isfinite(*props.step) && *props.step > 0;
    // Without a valid step the range is cut in 1000: 0 to 200 gives 0.2. The floor keeps the
    // increment above zero when both ends are equal.
    shape.increment = stepped ? *props.step : std::max((shape.max - shape.min) / 1000, least_increment);
    return shape;
}

std::optional<double> slider_move(const SliderShape& range, double shown, double position) {
    if (!range.usable || std::isnan(position)) return std::nullopt;
    const double target = held(position, range.min, range.max);
    if (std::abs(target - shown) <= unmoved_distance) return std::nullopt;
    return target;
}

} // namespace kuv
