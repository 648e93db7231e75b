// Text measured through the tree agrees with the fonts Debian ships: widths
// follow the glyphs, sizes scale, the cap height is the font's own, and the
// font list names the installed families with their faces.
#include "gtk_fixture.hpp"
#include "text/text_metrics.hpp"

#include <kuv/toolkit-gtk/native_tree.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using kuv::FontFace;
using kuv::FontSpec;
using kuv::TextMetrics;
using kuv::TextStyle;
using kuv::gtk::testing::GtkTest;

// Text is measured through a NativeTree in styles made by this helper, and the results are mostly
// compared with one another, because exact pixel numbers would shift with hinting. Only the cap
// height is held against a figure worked out from the font's own units. The tests need the DejaVu
// Sans, Sans Mono and Serif families installed; weight step 3 is their Book face and 6 their Bold.
TextStyle dejavu(std::string family, double pixel_size, std::uint8_t weight_step = 3) {
    return {FontSpec{std::move(family), false, weight_step}, pixel_size};
}

class TextMetricsTest : public GtkTest {
protected:
    kuv::gtk::NativeTree tree;
};

TEST_F(TextMetricsTest, WidthsFollowTheGlyphsOfTheFont) {
    const auto width = [&](const char* family, const char* text) {
        return tree.text_metrics(dejavu(family, 20), text).logical_width;
    };
    // In a monospaced font each glyph advances equally, so even the narrowest and widest letters
    // must agree exactly.
    EXPECT_DOUBLE_EQ(width("DejaVu Sans Mono", "iiii"), width("DejaVu Sans Mono", "WWWW"));
    EXPECT_GT(width("DejaVu Sans", "WWWW"), 2 * width("DejaVu Sans", "iiii"));
    // Advances add up: four letters are four times as wide as one, with no padding counted at the
    // ends of a text.
    EXPECT_NEAR(width("DejaVu Sans", "HHHH"), 4 * width("DejaVu Sans", "H"), 0.01);
    EXPECT_GT(tree.text_metrics(dejavu("DejaVu Sans", 20, 6), "Heading").logical_width,
              width("DejaVu Sans", "Heading"));
}

TEST_F(TextMetricsTest, EveryExtentScalesWithThePixelSize) {
    const TextMetrics small = tree.text_metrics(dejavu("DejaVu Sans", 40), "Sphinx");
    const TextMetrics large = tree.text_metrics(dejavu("DejaVu Sans", 80), "Sphinx");
    const std::vector<std::pair<double, double>> pairs{
        {small.ink_width, large.ink_width},         {small.ink_height, large.ink_height},
        {small.logical_width, large.logical_width}, {small.logical_height, large.logical_height},
        {small.baseline, large.baseline},           {small.cap_height, large.cap_height},
    };
    // Hinting puts each size's extents on whole pixels.
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE(i);
        // Without this an extent stuck at zero would pass, since twice zero is zero.
        ASSERT_GT(pairs[i].first, 0);
        EXPECT_NEAR(pairs[i].second, 2 * pairs[i].first, 3.0);
    }
    // The ink of "S" starts just below the top of the line.
    EXPECT_GT(small.ink_y, 0);
    EXPECT_LT(small.ink_y, small.baseline);
}

// DejaVu's capitals are 1493 of its 2048 units per em high.
TEST_F(TextMetricsTest, TheCapHeightIsTheFontsWhateverTheText) {
    // This comes to about 72.9 pixels. The texts include an empty one and ones without capitals,
    // so the height cannot have been taken from the glyphs measured.
    const double expected = 100 * 1493.0 / 2048;
    for (const char* text : {"", "x", "Hello", "ypg"}) {
        SCOPED_TRACE(text);
        EXPECT_NEAR(tree.text_metrics(dejavu("DejaVu Sans", 100), text).cap_height, expected, 1.5);
    }
}

TEST_F(TextMetricsTest, AnEmptyTextKeepsTheLineButHasNoWidth) {
    const TextMetrics empty = tree.text_metrics(dejavu("DejaVu Sans", 20), "");
    const TextMetrics word = tree.text_metrics(dejavu("DejaVu Sans", 20), "Word");
    EXPECT_EQ(empty.logical_width, 0);
    EXPECT_EQ(empty.ink_width, 0);
    // Line height and baseline come from the font, so a line does not move when its first
    // character appears.
    EXPECT_EQ(empty.baseline, word.baseline);
    EXPECT_EQ(empty.logical_height, word.logical_height);
}

TEST_F(TextMetricsTest, TheFontListNamesTheInstalledFamiliesWithTheirFaces) {
    const auto families = kuv::gtk::text::font_families();
    const auto serif = std::ranges::find(families, "DejaVu Serif", &kuv::FontFamily::name);
    // The iterator is dereferenced below, so a missing family has to end the test here.
    ASSERT_NE(serif, families.end());
    const std::vector<FontFace> expected{{"Book", 3, false}, {"Italic", 3, true}, {"Bold", 6, false},
                                         {"Bold Italic", 6, true}};
    for (const FontFace& face : expected) {
        SCOPED_TRACE(face.name);
        // Only presence is checked, so further installed faces of the family do no harm.
        EXPECT_NE(std::ranges::find(serif->faces, face), serif->faces.end());
    }

    std::vector<std::string> names;
    for (const auto& family : families) names.push_back(family.name);
    // Vector equality compares the order as well as the names.
    EXPECT_EQ(tree.font_families(), names);
}

} // namespace
