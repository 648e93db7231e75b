/*
 * Reads an optional capture scale from the environment and converts sizes to whole pixels,
 * rounding up. A missing, malformed or out-of-range setting yields no value, and the choice of a
 * default is left to the caller.
 */
#include <kuv/spec/capture_scale.hpp>

#include <kuv/base/env.hpp>
#include <kuv/base/utf8.hpp>

#include <charconv>
#include <cmath>
#include <limits>

namespace kuv {

namespace {

std::uint32_t pixel_side(double side, double scale) {
    const double pixels = std::ceil(side * scale);
    // Written as a negation so that NaN gives 0 too. A side of 101 at scale 1.5 is 151.5 and
    // becomes 152.
    if (!(pixels > 0)) return 0;
    constexpr double max_side = std::numeric_limits<std::uint32_t>::max();
    // Casting a double beyond the integer's range is undefined, so large sides saturate first.
    return pixels >= max_side ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(pixels);
}

} // namespace

std::optional<double> parse_capture_scale(std::string_view value) {
    std::string_view trimmed = utf8::trim(value);
    // from_chars takes no plus sign; a decimal number may carry one.
    if (trimmed.starts_with('+') && !trimmed.starts_with("+-")) trimmed.remove_prefix(1);
    double scale = 0;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), scale);
    // The whole text must be consumed, so "2x" is rejected.
    if (error != std::errc{} || end != trimmed.data() + trimmed.size()) return std::nullopt;
    if (!std::isfinite(scale) || scale < 0.5 || scale > 4.0) return std::nullopt;
    return scale;
}

std::optional<double> capture_scale() {
    // The variable is read on the first call only; later changes to it go unnoticed.
    static const std::optional<double> scale = [] {
        const auto value = env::get_text("KUV_CAPTURE_SCALE");
        return value ? parse_capture_scale(*value) : std::nullopt;
    }();
    return scale;
}

PixelSize scaled_pixel_size(double width, double height, double scale) {
    return {pixel_side(width, scale), pixel_side(height, scale)};
}

} // namespace kuv
