/*
 * Checks the nine-step weight scale, from numeric weights to steps, face names and back to
 * weights, and the order of the font feature tags.
 */
#include <kuv/spec/font.hpp>

#include <kuv/base/panic.hpp>

#include <gtest/gtest.h>

namespace {

TEST(FontWeight, StepsRoundToTheNearestHundredWithinTheScale) {
    // Halves round up: 150 becomes 200, which is step 1, and 149 becomes 100, step 0. Anything
    // outside 100 to 900 is held at the nearest end.
    const std::pair<std::uint16_t, std::uint8_t> cases[] = {
        {0, 0},   {100, 0}, {101, 0}, {149, 0}, {150, 1}, {400, 3},
        {450, 4}, {700, 6}, {899, 8}, {900, 8}, {901, 8}, {65535, 8},
    };
    for (const auto& [weight, step] : cases) {
        SCOPED_TRACE(weight);
        EXPECT_EQ(kuv::font_weight_step(weight), step);
    }
}

TEST(FontWeight, FaceNamesFollowTheSteps) {
    const char* names[] = {"Ultra Light", "Thin", "Light", "Regular", "Medium", "Semibold", "Bold", "Heavy", "Black"};
    // Steps index names directly, so the array needs weight_step_max + 1 entries.
    for (std::uint8_t step = 0; step <= kuv::weight_step_max; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(kuv::font_face_name(step, false), names[step]);
        EXPECT_EQ(kuv::font_face_name(step, true), std::string(names[step]) + " Italic");
    }
    EXPECT_THROW(kuv::font_face_name(kuv::weight_step_unset, false), kuv::Panic);
}

TEST(FontWeight, ASpecWeighsItsStep) {
    // An unset step weighs 0, which no real step does, since step 0 already weighs 100.
    EXPECT_EQ(kuv::FontSpec{}.weight(), 0);
    EXPECT_EQ((kuv::FontSpec{std::nullopt, false, 0}).weight(), 100);
    EXPECT_EQ((kuv::FontSpec{"Inter", true, 8}).weight(), 900);
}

TEST(FontFeatures, TagsComeInAFixedOrder) {
    struct Style {
        // The function reads these members by name from whatever style type it is given.
        bool tabular_figures, small_caps, oldstyle_figures;
    };
    using Tags = std::vector<std::string_view>;
    const std::pair<Style, Tags> cases[] = {
        {{false, false, false}, {}},
        {{false, true, false}, {"smcp"}},
        {{true, false, true}, {"tnum", "onum"}},
        {{true, true, true}, {"tnum", "smcp", "onum"}},
    };
    for (const auto& [style, tags] : cases) EXPECT_EQ(kuv::font_feature_tags(style), tags);
}

} // namespace
