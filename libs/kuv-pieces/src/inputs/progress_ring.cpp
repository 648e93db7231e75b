/*
 * Returns a draw function that strokes a ring's completed part as an arc from the top, clockwise
 * for positive sweeps. Fraction and colour are read at each draw, so an effect running it follows
 * the signals they read.
 */
#include <kuv/pieces/canvas.hpp>

#include <algorithm>

namespace kuv {

namespace {

constexpr double ring_width = 2;
constexpr double ring_start_degrees = -90;

double completed_sweep(double fraction) {
    // Written as a negation so that NaN also gives 0. A fraction of 0.25 sweeps 90 degrees, and
    // 1.5 stops at 360.
    if (!(fraction > 0)) return 0;
    return std::min(fraction, 1.0) * 360;
}

} // namespace

DrawFunction progress_ring(Reactive<double> fraction, std::function<Color()> color) {
    return [fraction = std::move(fraction), color = std::move(color)](const std::optional<Rect>& frame,
                                                                      std::vector<canvas::DrawCommand>& commands) {
        const double width = frame ? frame->width : 0;
        const double height = frame ? frame->height : 0;
        // Inset by half the stroke, which straddles its path: in a frame 20 wide the path runs
        // from 1 to 19 and the stroke reaches 0 and 20. A missing or tiny frame gives a size of 0.
        const canvas::Rect inside{ring_width / 2, ring_width / 2, std::max(width - ring_width, 0.0),
                                  std::max(height - ring_width, 0.0)};
        // The display list's two-value rectangle is the arc: start and sweep in degrees.
        const canvas::TwoValueRectangle arc{ring_start_degrees, completed_sweep(fraction.get()), inside};
        commands.push_back(canvas::stroke(arc, ring_width, color()));
    };
}

} // namespace kuv
