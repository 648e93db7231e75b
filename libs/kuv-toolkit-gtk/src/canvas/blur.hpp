// Blurring of shadow masks: an exact Gaussian for small deviations, three
// running-sum box passes for larger ones, so the cost does not grow with
// the radius.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kuv::gtk::vector {

// How far (in pixels) a blur of standard deviation `s` reaches beyond the
// shape: 0 for no blur.
int blur_reach(double s);

// Blurs an 8-bit single-channel image in place. Nothing happens for an
// empty image, s ≤ 0, or a buffer too short for the size and stride.
void blur_alpha(std::span<std::uint8_t> pixels, std::size_t width, std::size_t height, std::size_t stride, double s);

} // namespace kuv::gtk::vector
