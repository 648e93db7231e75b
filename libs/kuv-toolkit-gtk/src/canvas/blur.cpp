/*
 * Blurs a mask by treating the two directions separately: each_line hands every row, then every
 * column, to a one-dimensional pass as a strided Line. Deviations below 2 use a sampled,
 * normalised Gaussian kernel, larger ones three running-sum boxes whose cost per pixel does not
 * depend on their length. Both passes overwrite their line, so they read from a scratch copy
 * shared by all lines. Pixels beyond the image count as zero, so a shape needs blur_reach pixels
 * of margin to keep its whole blur.
 */
#include "blur.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kuv::gtk::vector {
namespace {

// The box length three passes need for a Gaussian of deviation s.
int box_length(double s) { return static_cast<int>(std::floor(s * 3 * 2.5066282746310002 / 4 + 0.5)); }

// One line of the image: `count` pixels `step` bytes apart.
struct Line {
    std::uint8_t* first;
    std::size_t count;
    std::size_t step;
    std::uint8_t& operator[](std::size_t i) const { return first[i * step]; }
};

template <class Pass>
void each_line(std::span<std::uint8_t> pixels, std::size_t width, std::size_t height, std::size_t stride,
               const Pass& pass) {
    for (std::size_t y = 0; y < height; ++y) pass(Line{pixels.data() + y * stride, width, 1});
    // Columns must start after all rows are done, since they blur the result of the row pass.
    // Bytes between width and stride are never touched.
    for (std::size_t x = 0; x < width; ++x) pass(Line{pixels.data() + x, height, stride});
}

void gaussian_line(const Line& line, const std::vector<float>& kernel, std::vector<std::uint8_t>& copy) {
    const auto radius = static_cast<std::ptrdiff_t>(kernel.size() / 2);
    const auto count = static_cast<std::ptrdiff_t>(line.count);
    copy.resize(line.count);
    for (std::size_t i = 0; i < line.count; ++i) copy[i] = line[i];
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        float sum = 0;
        for (std::ptrdiff_t k = -radius; k <= radius; ++k) {
            const std::ptrdiff_t at = i + k;
            // Neighbours outside the line are skipped without rescaling the weights, so values
            // fade towards the border.
            if (at >= 0 && at < count) sum += kernel[static_cast<std::size_t>(k + radius)] * copy[static_cast<std::size_t>(at)];
        }
        line[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::clamp(std::lround(sum), 0L, 255L));
    }
}

// A box reaching `left` pixels before and `right` after each pixel, with a
// running sum over the pixels inside the line.
void box_line(const Line& line, int left, int right, std::vector<std::uint8_t>& copy) {
    const long length = left + right + 1;
    const auto count = static_cast<long>(line.count);
    copy.resize(line.count);
    for (std::size_t i = 0; i < line.count; ++i) copy[i] = line[i];
    long sum = 0;
    // The window of pixel 0 covers 0 to `right`; the minimum keeps this inside a line shorter than
    // the box.
    for (long at = 0; at <= std::min<long>(right, count - 1); ++at) sum += copy[static_cast<std::size_t>(at)];
    for (long i = 0; i < count; ++i) {
        // Adding half the length rounds to nearest: a sum of 255 over length 5 gives (255 + 2) / 5
        // = 51. The divisor stays the full length at the borders too.
        line[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::min((sum + length / 2) / length, 255L));
        const long entering = i + right + 1;
        const long leaving = i - left;
        if (entering < count) sum += copy[static_cast<std::size_t>(entering)];
        if (leaving >= 0) sum -= copy[static_cast<std::size_t>(leaving)];
    }
}

} // namespace

int blur_reach(double s) {
    if (!(s > 0)) return 0;
    // This is the kernel radius blur_alpha uses, so the two must change together; s = 0.5 gives 2.
    if (s < 2) return std::max(static_cast<int>(std::ceil(3 * s)), 1);
    const int d = box_length(s);
    // At s = 2.5 the box length is 5, so each pass reaches 2 pixels and the three reach 6.
    return d < 2 ? 0 : 3 * (d / 2);
}

void blur_alpha(std::span<std::uint8_t> pixels, std::size_t width, std::size_t height, std::size_t stride, double s) {
    if (width == 0 || height == 0 || !(s > 0)) return;
    // The last row needs only its width, not a full stride: 3 by 2 pixels with stride 4 need 7
    // bytes.
    if (pixels.size() < width + stride * (height - 1)) return;
    std::vector<std::uint8_t> copy;
    if (s < 2) {
        const int radius = std::max(static_cast<int>(std::ceil(3 * s)), 1);
        std::vector<float> kernel;
        float total = 0;
        for (int i = -radius; i <= radius; ++i) {
            kernel.push_back(std::exp(static_cast<float>(-(i * i) / (2 * s * s))));
            total += kernel.back();
        }
        // Dividing by the sampled total makes the weights add up to 1, so evenly filled areas keep
        // their value.
        for (float& weight : kernel) weight /= total;
        each_line(pixels, width, height, stride, [&](const Line& line) { gaussian_line(line, kernel, copy); });
        return;
    }
    const int d = box_length(s);
    int boxes[3][2];
    if (d % 2 == 1) {
        for (auto& box : boxes) box[0] = box[1] = (d - 1) / 2;
    } else {
        // An even box cannot be centred. The first two lean half a pixel in opposite directions
        // and cancel out, and the third is one longer and symmetric: length 4 gives reaches 2/1,
        // 1/2 and 2/2.
        boxes[0][0] = d / 2, boxes[0][1] = d / 2 - 1;
        boxes[1][0] = d / 2 - 1, boxes[1][1] = d / 2;
        boxes[2][0] = d / 2, boxes[2][1] = d / 2;
    }
    for (const auto& box : boxes) {
        if (box[0] + box[1] + 1 <= 1) continue;
        each_line(pixels, width, height, stride, [&](const Line& line) { box_line(line, box[0], box[1], copy); });
    }
}

} // namespace kuv::gtk::vector
