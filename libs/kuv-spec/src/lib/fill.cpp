/*
 * Reduces a fill to one byte by visiting its alternatives: 255 for no fill, the form index for a
 * color, 3 to 5 for gradients.
 */
#include <kuv/spec/fill.hpp>

#include <kuv/base/overloaded.hpp>

namespace kuv {

// Color codes keep clear of the gradient codes only while a color has at most three forms.
std::uint8_t fill_kind(const Fill& fill) {
    return std::visit(Overloaded{
                          [](const NoFill&) -> std::uint8_t { return 255; },
                          [](const Color& color) { return static_cast<std::uint8_t>(color.form().index()); },
                          [](const LinearGradient&) -> std::uint8_t { return 3; },
                          [](const RadialGradient&) -> std::uint8_t { return 4; },
                          [](const ConicGradient&) -> std::uint8_t { return 5; },
                      },
                      fill);
}

} // namespace kuv
