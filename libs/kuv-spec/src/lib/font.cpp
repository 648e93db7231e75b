/*
 * Turns numeric weights into steps 0 to 8, steps into face names or back into weights, and font
 * options into feature tags.
 */
#include <kuv/spec/font.hpp>

#include <kuv/base/panic.hpp>

#include <algorithm>
#include <array>
#include <fmt/format.h>

namespace kuv {

namespace {

// Step 0 is "Ultra Light" and step 1 "Thin": the order the application's
// font files name their faces in, not the CSS one.
constexpr std::array<std::string_view, weight_step_max + 1> face_names{
    "Ultra Light", "Thin", "Light", "Regular", "Medium", "Semibold", "Bold", "Heavy", "Black",
};

} // namespace

// Rounds to the nearest hundred with halves going up: 449 gives step 3 and 450 gives step 4. A
// weight of 0 is clamped to 100 and so becomes step 0, not the unset step.
std::uint8_t font_weight_step(std::uint16_t weight) {
    const unsigned w = std::clamp<unsigned>(weight, 100, 900);
    return static_cast<std::uint8_t>((w + 50) / 100 - 1);
}

std::string font_face_name(std::uint8_t step, bool italic) {
    if (step > weight_step_max) throw Panic(fmt::format("kuv-spec: font weight step {} is not 0 to 8", step));
    const std::string_view name = face_names[step];
    return italic ? fmt::format("{} Italic", name) : std::string(name);
}

// Step 3 gives 400; 0 stands for unset, as no step yields it.
std::uint16_t FontSpec::weight() const {
    if (weight_step == weight_step_unset) return 0;
    return static_cast<std::uint16_t>(weight_step * 100 + 100);
}

// The views point at literals, so they outlive the call.
std::vector<std::string_view> font_feature_tags(bool tabular_figures, bool small_caps, bool oldstyle_figures) {
    std::vector<std::string_view> tags;
    if (tabular_figures) tags.emplace_back("tnum");
    if (small_caps) tags.emplace_back("smcp");
    if (oldstyle_figures) tags.emplace_back("onum");
    return tags;
}

} // namespace kuv
