/*
 * Checks the built-in light and dark palettes, how the palette in force is chosen, how a Color is
 * resolved against it, and whether black or white text suits a background. An installed palette
 * comes first on its own thread; without one, the KUV_THEME variable decides. Tests of that choice
 * therefore run on fresh threads, where nothing has been installed, and set the variable
 * themselves. The contrast test compares the library with a separate computation in long double.
 */
#include <kuv/spec/color.hpp>

#include <kuv/testing/fresh_thread.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

using kuv::Color;
using kuv::PaletteRole;
using kuv::Rgba;
using kuv::ThemePalette;

// Alpha is left out, and the buffer holds exactly '#', six digits and the terminator. A channel
// outside 0 to 1 prints more than two digits, for example 3 * 255 = 765 gives 2FD, and snprintf
// then cuts the text to fit, so for such colours it serves merely as a trace label.
std::string hex(const Rgba& rgba) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<int>(std::lround(rgba.red * 255)),
                  static_cast<int>(std::lround(rgba.green * 255)), static_cast<int>(std::lround(rgba.blue * 255)));
    return text;
}

// Expected values of one role in both palettes. Alpha is kept apart from the hex text because
// hex() does not show it.
struct RoleValues {
    const char* light_hex;
    double light_alpha;
    const char* dark_hex;
    double dark_alpha;
};

TEST(ThemePalette, BuiltInPalettesHoldTheRoleColoursInRoleOrder) {
    // The position in this table is the index into colors, so the rows must follow the palette's
    // own order; moving a role means moving its row.
    const std::array<RoleValues, 16> roles{{
        {"#0A66FF", 1.0, "#3F83FF", 1.0},   {"#1D1D1F", 1.0, "#F5F5F7", 1.0},   {"#6E6E73", 1.0, "#98989D", 1.0},
        {"#FFFFFF", 1.0, "#1E1E20", 1.0},   {"#F3F2F7", 1.0, "#2C2C2E", 1.0},   {"#3C3C43", 0.3, "#EBEBF5", 0.3},
        {"#3C3C43", 0.3, "#EBEBF5", 0.3},   {"#0066CC", 1.0, "#4DA3FF", 1.0},   {"#3C3C43", 0.29, "#545458", 0.6},
        {"#787880", 0.2, "#787880", 0.36},  {"#F2F2F7", 1.0, "#161618", 1.0},   {"#FFFFFF", 1.0, "#3A3A3C", 1.0},
        {"#0A66FF", 0.25, "#3F83FF", 0.35}, {"#FF3B30", 1.0, "#FF453A", 1.0},   {"#34C759", 1.0, "#30D158", 1.0},
        {"#FF9500", 1.0, "#FF9F0A", 1.0},
    }};
    const auto light = ThemePalette::for_appearance(false);
    const auto dark = ThemePalette::for_appearance(true);
    EXPECT_FALSE(light.dark);
    EXPECT_TRUE(dark.dark);
    for (std::size_t role = 0; role < roles.size(); ++role) {
        SCOPED_TRACE(role);
        EXPECT_EQ(hex(light.colors[role]), roles[role].light_hex);
        EXPECT_EQ(light.colors[role].alpha, roles[role].light_alpha);
        EXPECT_EQ(hex(dark.colors[role]), roles[role].dark_hex);
        EXPECT_EQ(dark.colors[role].alpha, roles[role].dark_alpha);
    }
    // Lookup by role name must reach the same entry as the index: #0A66FF is 10, 102, 255, and no
    // other light row has alpha 0.25.
    EXPECT_EQ(light.color(PaletteRole::Selection), (Rgba{10 / 255.0, 102 / 255.0, 1.0, 0.25}));
}

TEST(ThemePalette, WithoutAnInstalledPaletteOnlyTheExactWordDarkSelectsDark) {
    // No value at all differs from an empty one in the environment, but both select light. Case,
    // trailing whitespace and a byte that is not valid UTF-8 are likewise enough to miss the exact
    // word.
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {std::nullopt, false}, {"dark", true},  {"light", false}, {"", false},
        {"DARK", false},       {"Dark", false}, {"dark\n", false}, {"dark ", false},
        {std::string("\xff"), false},
    };
    // A palette installed earlier on the test's own thread would take precedence and hide the
    // variable.
    kuv::testing::on_fresh_thread([&] {
        for (const auto& [value, dark] : cases) {
            SCOPED_TRACE(value.value_or("(unset)"));
            kuv::testing::ScopedEnv env{{"KUV_THEME", value}};
            EXPECT_EQ(ThemePalette::current(), ThemePalette::for_appearance(dark));
        }
    });
}

TEST(ThemePalette, AnInstalledPaletteWinsOnItsThreadOnly) {
    kuv::testing::ScopedEnv env{{"KUV_THEME", "dark"}};
    ThemePalette first = ThemePalette::for_appearance(false);
    // Each palette is altered so that it equals neither built-in one; a fallback to those could
    // not pass for the installed palette. The second differs from the first, which shows that
    // installing again replaces it.
    first.colors[0] = Rgba{0.5, 0.5, 0.5, 1};
    ThemePalette second = first;
    second.colors[1] = Rgba{0.1, 0.2, 0.3, 0.4};
    kuv::testing::on_fresh_thread([&] {
        ThemePalette::install(first);
        EXPECT_EQ(ThemePalette::current(), first);
        ThemePalette::install(second);
        EXPECT_EQ(ThemePalette::current(), second);
        // Nothing is installed on the inner thread, so it falls back to the variable and gets the
        // dark palette.
        kuv::testing::on_fresh_thread([] { EXPECT_EQ(ThemePalette::current(), ThemePalette::for_appearance(true)); });
    });
}

TEST(Color, ResolvesEachFormAgainstThePalette) {
    const Rgba red{1, 0, 0, 1};
    const Rgba blue{0, 0, 1, 0.5};
    // Colours that say nothing about darkness: only the flag decides.
    ThemePalette dark_flagged = ThemePalette::for_appearance(false);
    // The flag is set against the colours, light colours marked dark and the reverse below, so an
    // adaptive colour that judged by the colours would pick the wrong side.
    dark_flagged.dark = true;
    ThemePalette light_flagged = ThemePalette::for_appearance(true);
    light_flagged.dark = false;
    const Rgba selection = Rgba::from_bytes(10, 102, 255, 0.25);
    const auto light = ThemePalette::for_appearance(false);

    struct Case {
        const char* name;
        Color color;
        ThemePalette palette;
        Rgba expected;
    };
    // An alpha given with a role replaces the palette's own instead of multiplying it: 0.8 stays
    // 0.8 although Selection carries 0.25. It is also passed on without limits, as 1.7 and -0.2
    // show.
    const Case cases[] = {
        {"literal", Color::literal(blue), dark_flagged, blue},
        {"adaptive on a dark flag", Color::adaptive(red, blue), dark_flagged, blue},
        {"adaptive on a light flag", Color::adaptive(red, blue), light_flagged, red},
        {"role", Color::role(PaletteRole::Selection), light, selection},
        {"role with alpha", Color::role(PaletteRole::Selection, 0.8), light, {selection.red, selection.green, selection.blue, 0.8}},
        {"alpha above one", Color::role(PaletteRole::Selection, 1.7), light, {selection.red, selection.green, selection.blue, 1.7}},
        {"alpha below zero", Color::role(PaletteRole::Selection, -0.2), light, {selection.red, selection.green, selection.blue, -0.2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.color.resolve_with(c.palette), c.expected);
    }
}

TEST(Color, ResolveUsesThePaletteOfTheThread) {
    kuv::testing::on_fresh_thread([] {
        kuv::testing::ScopedEnv env{{"KUV_THEME", "dark"}};
        EXPECT_EQ(Color::role(PaletteRole::Accent).resolve(), Rgba::from_bytes(63, 131, 255));
        // Installing between two calls on the same thread changes the next answer, so the palette
        // has to be looked up at each resolve and not remembered from the first.
        ThemePalette::install(ThemePalette::for_appearance(false));
        EXPECT_EQ(Color::role(PaletteRole::Accent).resolve(), Rgba::from_bytes(10, 102, 255));
    });
}

// WCAG 2 contrast written out independently: luminance through the sRGB
// transfer function on 8-bit channels, and the ratio (lighter + 0.05) /
// (darker + 0.05) against black and against white.
long double wcag_luminance(int red, int green, int blue) {
    // Byte 10 is about 0.0392 and falls on the straight part of the curve; byte 11, about 0.0431,
    // is the first to use the power.
    auto linear = [](int byte) {
        const long double c = byte / 255.0L;
        return c <= 0.04045L ? c / 12.92L : std::pow((c + 0.055L) / 1.055L, 2.4L);
    };
    return 0.2126L * linear(red) + 0.7152L * linear(green) + 0.0722L * linear(blue);
}

TEST(ContrastingTextColor, AgreesWithAnIndependentWcagComputation) {
    const Rgba black{0, 0, 0, 1};
    const Rgba white{1, 1, 1, 1};
    int compared = 0;
    // The steps 5, 3 and 7 give 52 * 86 * 37 = 165'464 colours, a spread over the whole cube in
    // reasonable time.
    for (int red = 0; red < 256; red += 5) {
        for (int green = 0; green < 256; green += 3) {
            for (int blue = 0; blue < 256; blue += 7) {
                const long double luminance = wcag_luminance(red, green, blue);
                const long double against_black = (luminance + 0.05L) / 0.05L;
                const long double against_white = 1.05L / (luminance + 0.05L);
                // Near a luminance of 0.179 both ratios are almost equal and rounding could decide
                // the winner, so such colours are not compared.
                if (std::fabs(against_black - against_white) < 1e-9L) continue;
                const Rgba expected = against_black > against_white ? black : white;
                // Alpha is 0 here to show that the choice ignores transparency.
                const Rgba background{red / 255.0, green / 255.0, blue / 255.0, 0.0};
                ASSERT_EQ(kuv::contrasting_text_color(background), expected) << red << "," << green << "," << blue;
                ++compared;
            }
        }
    }
    // Guards against the skip above quietly leaving out so many colours that the test proves
    // little.
    EXPECT_GT(compared, 100000);
}

TEST(ContrastingTextColor, PicksBlackOrWhiteOnNamedBackgrounds) {
    const Rgba black{0, 0, 0, 1};
    const Rgba white{1, 1, 1, 1};
    // Mid grey 128 has a luminance of about 0.216, above the tipping point near 0.179, so it takes
    // black. Channels outside 0 to 1 must still give an answer: 3 counts as light and negative
    // values as dark.
    const std::pair<Rgba, Rgba> cases[] = {
        {Rgba::from_bytes(10, 102, 255), white},    {Rgba::from_bytes(63, 131, 255), black},
        {Rgba{1, 1, 1, 1}, black},                  {Rgba{0, 0, 0, 1}, white},
        {Rgba::from_bytes(128, 128, 128), black},   {Rgba::from_bytes(255, 59, 48), black},
        {Rgba::from_bytes(52, 199, 89), black},     {Rgba::from_bytes(255, 149, 0), black},
        {Rgba{3, 3, 3, 1}, black},                  {Rgba{-1, -2, -3, 1}, white},
        {Rgba{0, 0, 0, 0}, white},
    };
    for (const auto& [background, expected] : cases) {
        SCOPED_TRACE(hex(background));
        EXPECT_EQ(kuv::contrasting_text_color(background), expected);
    }
}

} // namespace
