// A replayed display list paints what the same drawing made directly with
// cairo paints; state commands (gradients, stroke styles, instances,
// shadows, blend modes, image sources) last as long as they should.
#include "cairo_pixels.hpp"
#include "canvas/vector_replay.hpp"
#include "gtk_fixture.hpp"

#include <kuv/spec/display_list.hpp>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace vector_replay_test {

using kuv::gtk::testing::CairoPixels;
using kuv::gtk::testing::GtkTest;

// Packed as 0xAARRGGBB and held as a double, because a record's operands are all doubles. A 32-bit
// integer fits in a double exactly, so no bits are lost.
constexpr double red = 0xffff0000U;
constexpr double blue = 0xff0000ffU;
constexpr int side = 80;

// A display list written record by record.
struct Drawing {
    // A flat run of records, nine numbers each: the opcode and eight operands. Strings travel
    // apart in `texts`, and since a record holds no index into it, their order has to follow the
    // order of the records.
    std::vector<double> words;
    std::vector<std::string> texts;

    // Operands not given are zero, so a record is nine words long whatever its opcode uses.
    // Returning the drawing itself lets calls be chained in paint order.
    Drawing& add(int op, std::array<double, 8> operands = {}, std::string text = {}, bool with_text = false) {
        words.push_back(op);
        words.insert(words.end(), operands.begin(), operands.end());
        // `with_text` queues the string whatever it holds. Font records use it to keep their place
        // in `texts`, so that a later record doesn't get the wrong string.
        if (with_text || !text.empty()) texts.push_back(std::move(text));
        return *this;
    }
    // Opcode 0, with the box in the first four operands and the colour in the eighth:
    // fill_rect(10, 20, 30, 40, red) appends 0, 10, 20, 30, 40, 0, 0, 0, red.
    Drawing& fill_rect(double x, double y, double w, double h, double colour) {
        return add(0, {x, y, w, h, 0, 0, 0, colour});
    }
};

// Paints onto a new picture at each call, so no state carries over between drawings. `images` can
// be left out by drawings that hold no image record.
CairoPixels replayed(const Drawing& drawing, const kuv::gtk::vector::ImageLookup& images = {}) {
    return CairoPixels(side, side, [&](cairo_t* cr) { kuv::gtk::vector::draw(cr, drawing.words, drawing.texts, 1, images); });
}

// The reference picture, the same size as a replayed one so that the two can be compared pixel by
// pixel.
CairoPixels direct(const std::function<void(cairo_t*)>& draw) { return CairoPixels(side, side, draw); }

class VectorReplay : public GtkTest {};

TEST_F(VectorReplay, ShapesPaintAsCairoPaintsThem) {
    // Pairs a recorded drawing with the cairo calls that should give the same picture.
    struct Case {
        std::string name;
        Drawing drawing;
        std::function<void(cairo_t*)> draw;
    };
    const auto solid = [](cairo_t* cr, double r, double g, double b) { cairo_set_source_rgba(cr, r, g, b, 1); };
    const std::vector<Case> cases{
        {"fill rectangle", Drawing{}.fill_rect(10, 20, 30, 40, red),
         [&](cairo_t* cr) {
             solid(cr, 1, 0, 0);
             cairo_rectangle(cr, 10, 20, 30, 40);
             cairo_fill(cr);
         }},
        {"stroke rectangle", Drawing{}.add(1, {10, 10, 50, 40, 0, 0, 4, blue}),
         [&](cairo_t* cr) {
             // The line width is the seventh operand, next to the colour. As in cairo, the stroke
             // is centred on the outline, two units to each side.
             solid(cr, 0, 0, 1);
             cairo_set_line_width(cr, 4);
             cairo_rectangle(cr, 10, 10, 50, 40);
             cairo_stroke(cr);
         }},
        {"fill rounded rectangle, radius held to half the height", Drawing{}.add(2, {10, 10, 60, 20, 50, 0, 0, red}),
         [&](cairo_t* cr) {
             solid(cr, 1, 0, 0);
             // The radius of 50 is held to 20 / 2 = 10. The arc centres then lie at x = 10 + 10 =
             // 20 and x = 70 - 10 = 60, and the upper and lower corners share y = 20.
             constexpr double pi = std::numbers::pi;
             cairo_new_sub_path(cr);
             cairo_arc(cr, 60, 20, 10, -pi / 2, 0);
             cairo_arc(cr, 60, 20, 10, 0, pi / 2);
             cairo_arc(cr, 20, 20, 10, pi / 2, pi);
             cairo_arc(cr, 20, 20, 10, pi, 3 * pi / 2);
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"fill ellipse", Drawing{}.add(3, {10, 20, 60, 30, 0, 0, 0, red}),
         [&](cairo_t* cr) {
             solid(cr, 1, 0, 0);
             cairo_save(cr);
             // The box gives centre (10 + 60 / 2, 20 + 30 / 2) = (40, 35) and radii 30 and 15. A
             // unit circle is drawn under that scale, and the restore before the fill leaves the
             // finished path as it is.
             cairo_translate(cr, 40, 35);
             cairo_scale(cr, 30, 15);
             cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
             cairo_restore(cr);
             cairo_fill(cr);
         }},
        {"stroke arc, quarter from the right side clockwise", Drawing{}.add(5, {10, 10, 60, 60, 0, 90, 6, blue}),
         [&](cairo_t* cr) {
             solid(cr, 0, 0, 1);
             cairo_set_line_width(cr, 6);
             // The replay gives arcs round ends without a style record. The box of 60 gives centre
             // (40, 40) and radius 30, and 90 degrees become pi / 2; with y pointing down, growing
             // angles run clockwise.
             cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
             cairo_arc(cr, 40, 40, 30, 0, std::numbers::pi / 2);
             cairo_stroke(cr);
         }},
        {"stroke line", Drawing{}.add(6, {5, 5, 75, 60, 0, 0, 3, red}),
         [&](cairo_t* cr) {
             solid(cr, 1, 0, 0);
             cairo_set_line_width(cr, 3);
             // The first four operands of a line are its two end points, not a corner and a size.
             cairo_move_to(cr, 5, 5);
             cairo_line_to(cr, 75, 60);
             cairo_stroke(cr);
         }},
        {"fill polygon", Drawing{}.add(11, {0, 0, 0, 0, 0, 0, 0, red}, "10,10 70,10 bad 40,70"),
         [&](cairo_t* cr) {
             solid(cr, 1, 0, 0);
             // The word "bad" in the point list is skipped, and the three points left over make
             // the triangle.
             cairo_move_to(cr, 10, 10);
             cairo_line_to(cr, 70, 10);
             cairo_line_to(cr, 40, 70);
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"fill path with the even-odd rule leaves a hole",
         Drawing{}.add(15, {0, 0, 0, 0, 0, 1, 0, red},
                       "M 10 10 L 70 10 L 70 70 L 10 70 Z M 30 30 L 50 30 L 50 50 L 30 50 Z"),
         [&](cairo_t* cr) {
             solid(cr, 1, 0, 0);
             cairo_rectangle(cr, 10, 10, 60, 60);
             cairo_rectangle(cr, 30, 30, 20, 20);
             // Both squares run in the same direction, so the default winding rule would fill the
             // inner one too. The sixth operand, 1, asks for even-odd.
             cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
             cairo_fill(cr);
         }},
        {"stroke path with curves", Drawing{}.add(16, {0, 0, 0, 0, 0, 0, 2, blue}, "M 10 70 C 20 10 60 10 70 70 Q 40 40 10 70"),
         [&](cairo_t* cr) {
             solid(cr, 0, 0, 1);
             cairo_set_line_width(cr, 2);
             cairo_move_to(cr, 10, 70);
             cairo_curve_to(cr, 20, 10, 60, 10, 70, 70);
             // Cairo has no quadratic curve, so this is its cubic equivalent: each control point
             // lies two thirds of the way from an end to (40, 40). That gives (50, 50) and (30,
             // 50).
             cairo_curve_to(cr, 70 + 2.0 / 3 * -30, 70 + 2.0 / 3 * -30, 10 + 2.0 / 3 * 30, 70 + 2.0 / 3 * -30, 10, 70);
             cairo_stroke(cr);
         }},
        {"dashed stroke with round caps, then a solid one",
         Drawing{}.add(18, {1, 0, 10, 2}, "6 4").add(6, {5, 20, 75, 20, 0, 0, 4, red}).add(6, {5, 50, 75, 50, 0, 0, 4, red}),
         [&](cairo_t* cr) {
             solid(cr, 1, 0, 0);
             cairo_set_line_width(cr, 4);
             const double dashes[] = {6, 4};
             // The pattern comes from the text "6 4" and the offset 2 from the fourth operand of
             // the style record.
             cairo_set_dash(cr, dashes, 2, 2);
             cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
             cairo_move_to(cr, 5, 20);
             cairo_line_to(cr, 75, 20);
             cairo_stroke(cr);
             // The style record applies to one shape, so the second line is back to a solid stroke
             // with butt caps.
             cairo_set_dash(cr, nullptr, 0, 0);
             cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
             cairo_move_to(cr, 5, 50);
             cairo_line_to(cr, 75, 50);
             cairo_stroke(cr);
         }},
        {"clip to an ellipse, transform, fill",
         Drawing{}.add(17, {0, 0, 80, 40, 0, 2}).add(10, {1, 0, 0, 1, 10, 5}).fill_rect(0, 0, 80, 80, blue),
         [&](cairo_t* cr) {
             cairo_save(cr);
             cairo_translate(cr, 40, 20);
             cairo_scale(cr, 40, 20);
             cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
             cairo_restore(cr);
             cairo_clip(cr);
             // Moved after the clip was set, so the ellipse stays where it was and just the fill
             // shifts. The record order must be kept for the same result.
             cairo_translate(cr, 10, 5);
             solid(cr, 0, 0, 1);
             cairo_rectangle(cr, 0, 0, 80, 80);
             cairo_fill(cr);
         }},
        {"restore undoes the clip; a second restore changes nothing",
         Drawing{}.add(8).add(17, {0, 0, 10, 10}).add(9).add(9).fill_rect(0, 0, 40, 40, red),
         [&](cairo_t* cr) {
             // The drawing restores twice after one save. An unmatched cairo_restore would put the
             // context into an error state and stop all later painting, so the replay has to
             // ignore the surplus one.
             solid(cr, 1, 0, 0);
             cairo_rectangle(cr, 0, 0, 40, 40);
             cairo_fill(cr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CairoPixels replay = replayed(c.drawing);
        EXPECT_EQ(replay.status(), CAIRO_STATUS_SUCCESS);
        // Two empty pictures would count as equal, so this makes sure that something was painted
        // before the comparison.
        EXPECT_FALSE(replay.blank());
        EXPECT_EQ(replay.differences(direct(c.draw), 1), 0);
    }
}

TEST_F(VectorReplay, WhatCannotDrawLeavesTheRestDrawing) {
    struct Case {
        std::string name;
        Drawing drawing;
    };
    // Several rows would put a cairo context into a lasting error state if passed on as they are:
    // a matrix without an inverse, dashes that are all zero, a negative dash. Opcode 256 would
    // become 0, a filled rectangle, if cut to eight bits, and would then cover the picture in
    // blue.
    const std::vector<Case> cases{
        {"an ellipse without width", Drawing{}.add(3, {10, 10, 0, 30, 0, 0, 0, red})},
        {"a transform without an inverse", Drawing{}.add(10, {0, 0, 0, 0, 0, 0})},
        {"dashes that are all zero", Drawing{}.add(18, {}, "0 0").add(6, {0, 0, 5, 5, 0, 0, 1, red})},
        {"a negative dash", Drawing{}.add(18, {}, "4 -1").add(6, {0, 0, 5, 5, 0, 0, 1, red})},
        {"an opcode beyond the table", Drawing{}.add(26).add(256, {0, 0, 80, 80, 0, 0, 0, blue})},
        {"a radial gradient over a flat box", Drawing{}.add(14, {0.5, 0.5, 0.5, 0, 0, 1}, "0,ffffffff").add(6, {0, 0, 5, 0, 0, 0, 1, red})},
        {"text of no size", Drawing{}.add(7, {10, 10, 0, 0, 0, 0, 0, red}, "A")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing drawing = c.drawing;
        // A marker added after the faulty record; it shows up only if the replay carried on with a
        // usable context.
        drawing.fill_rect(60, 60, 10, 10, red);
        const CairoPixels replay = replayed(drawing);
        EXPECT_EQ(replay.status(), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(replay.at(65, 65), (std::array<int, 4>{255, 0, 0, 255}));
        // (40, 40) lies outside the marker, so any ink there would come from the record that
        // should draw nothing.
        EXPECT_EQ(replay.at(40, 40)[3], 0);
    }
}

TEST_F(VectorReplay, LessThanOneRecordDrawsNothing) {
    Drawing drawing = Drawing{}.fill_rect(0, 0, 80, 80, red);
    // Removes the colour, the ninth word. The eight that remain are no full record, and the replay
    // must not read past their end.
    drawing.words.pop_back();
    EXPECT_TRUE(replayed(drawing).blank());
}

TEST_F(VectorReplay, AGradientPaintsTheNextShapeOnly) {
    const Drawing drawing =
        Drawing{}.add(14, {0, 0, 1, 0}, "0,ffff0000 1,ff0000ff").fill_rect(0, 0, 80, 40, 0).fill_rect(0, 40, 80, 40, red);
    // The first rectangle's own colour is 0, fully transparent, so what shows in it comes from the
    // gradient. The second has its own red and must not pick up the gradient.
    const CairoPixels replay = replayed(drawing);
    // Samples lie just inside the edges: pixel 1 has its centre at 1.5 / 80, about 0.02 along, so
    // red is near 250 there and not quite 255. The middle is about half red and half blue.
    const auto left = replay.at(1, 20), right = replay.at(78, 20), middle = replay.at(40, 20);
    EXPECT_GT(left[0], 245);
    EXPECT_LT(left[2], 10);
    EXPECT_LT(right[0], 10);
    EXPECT_GT(right[2], 245);
    EXPECT_NEAR(middle[0], 127, 4);
    EXPECT_NEAR(middle[2], 127, 4);
    EXPECT_EQ(left[3], 255);
    EXPECT_EQ(replay.at(78, 60), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST_F(VectorReplay, RadialAndConicGradientsFollowTheirGeometry) {
    // Radial: white at the centre of the box, black at half its size.
    const CairoPixels radial =
        replayed(Drawing{}.add(14, {0.5, 0.5, 0.5, 0, 0, 1}, "0,ffffffff 1,ff000000").fill_rect(0, 0, 80, 80, 0));
    // The radius is 0.5 of 80, so 40. (2, 2) lies about 53 from the centre and takes the last
    // stop, black; (60, 40) is about half way, hence the grey near 127.
    EXPECT_GT(radial.at(40, 40)[0], 245);
    EXPECT_LT(radial.at(2, 2)[0], 10);
    EXPECT_NEAR(radial.at(60, 40)[0], 127, 6);
    // Conic from the right-hand side, clockwise: red through the lower half,
    // blue through the upper one.
    const CairoPixels conic = replayed(Drawing{}
                                           .add(14, {0.5, 0.5, 0, 0, 0, 2}, "0,ffff0000 0.5,ffff0000 0.5,ff0000ff 1,ff0000ff")
                                           .fill_rect(0, 0, 80, 80, 0));
    // Two stops share the offset 0.5, which makes a hard edge instead of a blend, so the samples
    // can be compared exactly.
    EXPECT_EQ(conic.at(40, 70), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(conic.at(20, 60), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(conic.at(40, 10), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(conic.at(70, 20), (std::array<int, 4>{0, 0, 255, 255}));
}

TEST_F(VectorReplay, InstancesRepeatOneShapeUpToTheirLimit) {
    const Drawing drawing = Drawing{}
                                .add(20, {2})
                                .add(21, {0, 0, 30, 0, 60, 0})
                                .fill_rect(0, 0, 10, 10, red)
                                .fill_rect(0, 40, 10, 10, blue);
    // Offsets are x, y pairs: (0, 0), (30, 0) and (60, 0). The limit of 2 lets the first two
    // through, which puts squares at x = 0 and x = 30.
    const CairoPixels replay = replayed(drawing);
    EXPECT_EQ(replay.at(5, 5)[0], 255);
    EXPECT_EQ(replay.at(35, 5)[0], 255);
    EXPECT_EQ(replay.at(65, 5)[3], 0);   // beyond the limit
    EXPECT_EQ(replay.at(5, 45)[2], 255);
    EXPECT_EQ(replay.at(35, 45)[3], 0);  // the offsets went with the first shape
}

TEST_F(VectorReplay, ShadowsFallUnderTheShapeUntilTurnedOffOrRestored) {
    // Equals 0x80000000: alpha 128 over black, in the packed form the colour operand takes.
    constexpr double half_black = 2147483648.0;
    const CairoPixels sharp =
        replayed(Drawing{}.add(24, {10, 10, 0, 0, 0, 0, 0, half_black}).fill_rect(20, 20, 20, 20, red));
    // The square covers 20 to 40 and its shadow, moved by 10, covers 30 to 50. So (30, 30) shows
    // the shape on top, (45, 45) the shadow alone and (52, 52) neither.
    EXPECT_EQ(sharp.at(30, 30), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_NEAR(sharp.at(45, 45)[3], 128, 2);
    EXPECT_EQ(sharp.at(45, 45)[0], 0);
    EXPECT_EQ(sharp.at(52, 52)[3], 0);

    // The third operand, 8, blurs the shadow: it now reaches (52, 52), which the sharp one left
    // empty, but more faintly than the sharp shadow's full strength.
    const CairoPixels soft =
        replayed(Drawing{}.add(24, {10, 10, 8, 0, 0, 0, 0, half_black}).fill_rect(20, 20, 20, 20, red));
    EXPECT_GT(soft.at(52, 52)[3], 0);              // spread past the shape's edge
    EXPECT_LT(soft.at(52, 52)[3], sharp.at(45, 45)[3]);

    // The second shadow record still has an offset but its colour is 0, and that is what turns the
    // shadow off.
    const CairoPixels off = replayed(
        Drawing{}.add(24, {10, 10, 0, 0, 0, 0, 0, half_black}).add(24, {10, 10}).fill_rect(20, 20, 20, 20, red));
    EXPECT_EQ(off.at(45, 45)[3], 0);

    // The shadow is set between a save and a restore, so it belongs to the saved state and is gone
    // before the square is filled.
    const CairoPixels restored = replayed(
        Drawing{}.add(8).add(24, {10, 10, 0, 0, 0, 0, 0, half_black}).add(9).fill_rect(20, 20, 20, 20, red));
    EXPECT_EQ(restored.at(45, 45)[3], 0);
}

TEST_F(VectorReplay, ABlendModeComposesTheWholeDrawingInAGroup) {
    const CairoPixels replay = replayed(
        Drawing{}.fill_rect(0, 0, 60, 60, 0xff00ffffU).add(25, {1}).fill_rect(20, 20, 60, 60, 0xffffff00U));
    // The squares overlap from 20 to 60. Multiplying channel by channel, (0, 255, 255) by (255,
    // 255, 0) leaves (0, 255, 0); where just one of them lies, its colour is unchanged.
    EXPECT_EQ(replay.at(40, 40), (std::array<int, 4>{0, 255, 0, 255}));  // cyan times yellow
    EXPECT_EQ(replay.at(10, 10), (std::array<int, 4>{0, 255, 255, 255}));
    EXPECT_EQ(replay.at(70, 70), (std::array<int, 4>{255, 255, 0, 255}));
}

// The ink of a picture as (left, top, right, bottom); all -1 for none.
std::array<int, 4> ink_box(const CairoPixels& picture) {
    // Scans every pixel with any alpha; the bounds are inclusive. A left edge of -1 doubles as the
    // mark that no ink has been found yet.
    std::array<int, 4> box{-1, -1, -1, -1};
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.at(x, y)[3] == 0) continue;
            // The first inked pixel starts the box. Without this, std::min would keep the -1 as
            // left and top edge.
            if (box[0] < 0) box = {x, y, x, y};
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
        }
    return box;
}

TEST_F(VectorReplay, TextIsPlacedByItsAlignmentAroundTheAnchor) {
    const CairoPixels centred = replayed(Drawing{}.add(7, {40, 40, 0, 0, 20, 5, 0, red}, "HH"));
    const auto box = ink_box(centred);
    // An empty picture gives -1 for each edge; stopping here keeps the checks below from judging a
    // box that doesn't exist.
    ASSERT_GE(box[0], 0);
    // Compares the middle of the ink with the anchor. The slack of 3 allows for the blank space
    // around glyphs, which depends on the font.
    EXPECT_NEAR((box[0] + box[2]) / 2.0, 40, 3);
    EXPECT_LT(box[1], 40);
    EXPECT_GT(box[3], 40);

    const CairoPixels top_left = replayed(Drawing{}.add(7, {40, 40, 0, 0, 20, 0, 0, red}, "HH"));
    const auto corner = ink_box(top_left);
    // With alignment 0 the anchor is the text's top left corner, so no ink may lie left of it or
    // above it. An empty picture fails here too, as its edges are -1.
    EXPECT_GE(corner[0], 40);
    EXPECT_GE(corner[1], 40);

    // A font command holds for the text right after it only.
    const CairoPixels bold = replayed(Drawing{}.add(19, {900}, "", true).add(7, {0, 0, 0, 0, 20, 0, 0, red}, "HH"));
    const CairoPixels regular = replayed(Drawing{}.add(7, {0, 0, 0, 0, 20, 0, 0, red}, "HH"));
    // Both drawings have the same string, size and place, so a difference can come from the font
    // record alone.
    EXPECT_GT(bold.differences(regular), 0);
    const CairoPixels dropped = replayed(
        Drawing{}.add(19, {900}, "", true).add(8).add(7, {0, 0, 0, 0, 20, 0, 0, red}, "HH"));
    // A save stands between the font record and the text. It paints nothing, but is enough to drop
    // the pending font, so the result matches the regular text exactly.
    EXPECT_EQ(dropped.differences(regular), 0);
}

TEST_F(VectorReplay, ImagesDrawScaledAndCutToTheirSourceRectangle) {
    // Eight by eight pixels in quadrants: red, blue / blue, red.
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Without alpha a pixel takes three bytes. Rows may be padded, so the row start is
            // computed from the rowstride and not from the width.
            guint8* pixel = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) + x * 3;
            // True when x and y are both in the first half or both in the second: (1, 1) and (6,
            // 6) are red, (6, 1) and (1, 6) blue.
            const bool is_red = (x < 4) == (y < 4);
            pixel[0] = is_red ? 255 : 0;
            pixel[1] = 0;
            pixel[2] = is_red ? 0 : 255;
        }
    // Knows one handle, 7, and gives null for the others. It lends the pixbuf without a new
    // reference, so the test must keep its own until the last replay is done.
    const kuv::gtk::vector::ImageLookup images = [&](std::uint64_t handle) { return handle == 7 ? pixbuf : nullptr; };

    // The fifth operand is the image's handle and the sixth its opacity. Each source pixel covers
    // ten units, and the samples keep away from the quadrant borders, where scaling may blend
    // colours.
    const CairoPixels whole = replayed(Drawing{}.add(22, {0, 0, 80, 80, 7, 1}), images);
    EXPECT_EQ(whole.at(20, 20), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(whole.at(60, 20), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(whole.at(60, 60), (std::array<int, 4>{255, 0, 0, 255}));

    // The top right quadrant, stretched over the whole destination.
    const CairoPixels cut = replayed(Drawing{}.add(23, {4, 0, 4, 4}).add(22, {0, 0, 80, 80, 7, 1}), images);
    // Uncut, this point falls in the lower right quadrant and would be red, so blue here proves
    // that the source rectangle was used.
    EXPECT_EQ(cut.at(40, 40), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(cut.at(20, 60), (std::array<int, 4>{0, 0, 255, 255}));

    const CairoPixels faded = replayed(Drawing{}.add(22, {0, 0, 80, 80, 7, 0.5}), images);
    // Half opacity on an opaque image: 0.5 * 255 rounds to 128.
    EXPECT_NEAR(faded.at(20, 20)[3], 128, 1);

    // Handle 8 isn't known to the lookup, so the record is passed over. The next case starts its
    // source rectangle at (9, 9), outside the 8 by 8 image, which also leaves nothing to draw.
    EXPECT_TRUE(replayed(Drawing{}.add(22, {0, 0, 80, 80, 8, 1}), images).blank());
    EXPECT_TRUE(replayed(Drawing{}.add(23, {9, 9, 1, 1}).add(22, {0, 0, 80, 80, 7, 1}), images).blank());
    g_object_unref(pixbuf);
}

TEST_F(VectorReplay, TheFrameworksEncodingReplaysAsDrawn) {
    namespace c = kuv::canvas;
    // The other tests write opcodes and operands by hand. Here the framework's encoder produces
    // the records, so a change of layout on one side alone shows up.
    const std::vector<c::DrawCommand> commands{
        c::FillShape{c::Ellipse{{10, 10, 60, 40}}, kuv::Color::literal({0, 0, 1, 1})},
        c::stroke(c::Line{{0, 70}, {80, 70}}, 4, kuv::Color::literal({1, 0, 0, 1})),
    };
    const c::DisplayList list = c::DisplayList::encode(commands);
    const CairoPixels replay =
        CairoPixels(side, side, [&](cairo_t* cr) { kuv::gtk::vector::draw(cr, list.words, list.texts, 1); });
    // (40, 30) is the centre of the ellipse. The line of width 4 covers y from 68 to 72, so (40,
    // 70) is well inside it, and (5, 5) lies outside both shapes.
    EXPECT_EQ(replay.at(40, 30), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(replay.at(40, 70), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(replay.at(5, 5)[3], 0);
}

} // namespace vector_replay_test
