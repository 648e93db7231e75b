/*
 * Pins the word layout that encoding gives a list of draw commands, together with the number
 * texts, bounds, anchors and stroke helper around it. A record is nine words: the opcode, then
 * eight operands padded with zeros, so words[1] is the first operand and words[8] the last, where
 * a shape keeps its colour. Strings such as geometry, dash lengths and gradient stops go into a
 * separate texts list, in the order of the records they belong to. Most encoding tests build the
 * wanted list with Expected and compare it whole with the encoder's result.
 */
#include <kuv/spec/display_list.hpp>

#include <kuv/testing/fresh_thread.hpp>

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace {

namespace canvas = kuv::canvas;
using canvas::Opcode;

const kuv::ThemePalette light = kuv::ThemePalette::for_appearance(false);
const kuv::ThemePalette dark = kuv::ThemePalette::for_appearance(true);

// Colours are packed as 0xAARRGGBB and kept as doubles. A double holds every 32-bit integer
// exactly, so these can be compared for equality.
constexpr double red = 4294901760.0;          // 0xFFFF0000
constexpr double light_accent = 4278871807.0;  // 0xFF0A66FF
constexpr double dark_accent = 4282352639.0;   // 0xFF3F83FF
constexpr double white = 4294967295.0;         // 0xFFFFFFFF

const kuv::Color pure_red = kuv::Color::literal({1, 0, 0, 1});
// Stays symbolic until a palette resolves it: light_accent or dark_accent, depending on the
// palette in use.
const kuv::Color accent = kuv::Color::role(kuv::PaletteRole::Accent);

// The expected display list, written record by record.
struct Expected {
    kuv::canvas::DisplayList list;

    // Appends exactly nine words whatever the number of operands: with one operand, two words are
    // written and the resize adds seven zeros. Pass at most eight, because a ninth would be cut
    // off silently by the same resize. Returning the object lets records and texts be chained in
    // the order the encoder must emit them.
    Expected& record(Opcode opcode, std::initializer_list<double> operands = {}) {
        list.words.push_back(static_cast<double>(opcode));
        list.words.insert(list.words.end(), operands.begin(), operands.end());
        list.words.resize(list.words.size() + 8 - operands.size(), 0.0);
        return *this;
    }
    // Texts have no link to a record in the words, so only the order of these calls ties them
    // together.
    Expected& text(std::string value) {
        list.texts.push_back(std::move(value));
        return *this;
    }
};

canvas::DisplayList encode(std::vector<canvas::DrawCommand> commands, const kuv::ThemePalette& palette = light) {
    return canvas::DisplayList::encode(commands, palette);
}

canvas::Path move_and_close() { return canvas::Path{{canvas::MoveTo{{1, 2}}, canvas::ClosePath{}}, false}; }

// Differs from the default style in more than its width, which is what makes the encoder write a
// StrokeStyle record. The width of 3 is not part of that record; it travels in the seventh operand
// of the shape.
canvas::StrokeStyle dashed() {
    canvas::StrokeStyle style;
    style.dashes = {4, 2.5};
    style.line_width = 3;
    style.dash_offset = 1;
    style.cap = 1;
    style.join = 2;
    return style;
}

TEST(DisplayList, EmptyCommandsGiveNothing) {
    auto list = encode({});
    EXPECT_TRUE(list.words.empty());
    EXPECT_TRUE(list.texts.empty());
}

TEST(DisplayList, ShapeRecords) {
    const canvas::Rect r{1, 2, 30, 40};
    struct Case {
        const char* name;
        canvas::DrawCommand command;
        Expected expected;
    };
    // The first four operands hold the rectangle, or both end points of a line. The fifth and
    // sixth hold the shape's own values, such as a corner radius of 5; the seventh is the line
    // width, 0 for a fill, and the eighth the colour.
    const Case cases[] = {
        {"filled rectangle", canvas::FillShape{canvas::Rectangle{r}, pure_red},
         Expected().record(Opcode::FillRectangle, {1, 2, 30, 40, 0, 0, 0, red})},
        {"stroked rectangle in the default style", canvas::stroke(canvas::Rectangle{r}, 2, pure_red),
         Expected().record(Opcode::StrokeRectangle, {1, 2, 30, 40, 0, 0, 2, red})},
        {"rounded rectangle", canvas::FillShape{canvas::RoundedRectangle{5, r}, accent},
         Expected().record(Opcode::FillRoundedRectangle, {1, 2, 30, 40, 5, 0, 0, light_accent})},
        {"stroked rounded rectangle", canvas::stroke(canvas::RoundedRectangle{5, r}, 1.5, pure_red),
         Expected().record(Opcode::StrokeRoundedRectangle, {1, 2, 30, 40, 5, 0, 1.5, red})},
        {"ellipse", canvas::FillShape{canvas::Ellipse{r}, pure_red},
         Expected().record(Opcode::FillEllipse, {1, 2, 30, 40, 0, 0, 0, red})},
        {"stroked ellipse", canvas::stroke(canvas::Ellipse{r}, 1, pure_red),
         Expected().record(Opcode::StrokeEllipse, {1, 2, 30, 40, 0, 0, 1, red})},
        {"rectangle with two values", canvas::stroke(canvas::TwoValueRectangle{7, 8, r}, 1, pure_red),
         Expected().record(Opcode::TwoValueRectangle, {1, 2, 30, 40, 7, 8, 1, red})},
        {"line", canvas::stroke(canvas::Line{{5, 1}, {1, 7}}, 2, pure_red),
         Expected().record(Opcode::Line, {5, 1, 1, 7, 0, 0, 2, red})},
        {"dashed stroke writes its style first",
         canvas::Stroke{canvas::Rectangle{r}, dashed(), kuv::Fill{pure_red}},
         Expected()
             .record(Opcode::StrokeStyle, {1, 2, 10, 1, 2})
             .text("4 2.5")
             .record(Opcode::StrokeRectangle, {1, 2, 30, 40, 0, 0, 3, red})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encode({c.command}), c.expected.list);
    }

    // Geometry travels as text after the record; its key is checked on its own.
    auto polygon = encode({canvas::FillShape{canvas::Polygon{{{0, 0}, {10, 0}, {5, 8.5}}}, pure_red}});
    // The key is copied from the actual result, so this comparison proves only its position;
    // GeometryKeysFollowTheGeometry checks its value.
    EXPECT_EQ(polygon, Expected()
                           .record(Opcode::FillPolygon, {polygon.words[1], 0, 0, 0, 0, 0, 0, red})
                           .text("0,0 10,0 5,8.5")
                           .list);
    auto path = encode({canvas::stroke(move_and_close(), 1, pure_red)});
    EXPECT_EQ(path, Expected().record(Opcode::StrokePath, {path.words[1], 0, 0, 0, 0, 0, 1, red}).text("M 1 2 Z").list);
}

TEST(DisplayList, PaletteColoursResolveAtEncoding) {
    EXPECT_EQ(encode({canvas::FillShape{canvas::Rectangle{}, accent}}, dark).words[8], dark_accent);
    auto adaptive = kuv::Color::adaptive({1, 0, 0, 1}, {0, 0, 1, 0.5});
    EXPECT_EQ(encode({canvas::FillShape{canvas::Rectangle{}, adaptive}}, light).words[8], red);
    // The dark variant has alpha 0.5: 0.5 * 255 = 127.5, truncated to 127, which is 0x7F.
    EXPECT_EQ(encode({canvas::FillShape{canvas::Rectangle{}, adaptive}}, dark).words[8], 2130706687.0);  // 0x7F0000FF

    // Channels are clamped and truncated; a channel that is not a number counts as 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Red 2.0 clamps to 255 and green -1.0 to 0, blue 0.999 * 255 = 254.7 truncates to 254 (0xFE),
    // and the alpha that is not a number becomes 0.
    auto odd = kuv::Color::literal({2.0, -1.0, 0.999, nan});
    EXPECT_EQ(encode({canvas::FillShape{canvas::Rectangle{}, odd}}).words[8], 0x00FF00FE);

    kuv::testing::on_fresh_thread([] {
        kuv::ThemePalette::install(dark);
        std::vector<canvas::DrawCommand> commands{canvas::FillShape{canvas::Rectangle{}, accent}};
        // Without a palette argument, encode resolves against the palette installed just before.
        EXPECT_EQ(canvas::DisplayList::encode(commands).words[8], dark_accent);
    });
}

TEST(DisplayList, GradientsPrecedeTheirShape) {
    const std::vector<kuv::GradientStop> stops{{pure_red, 0}, {kuv::Color::role(kuv::PaletteRole::Accent, 0.5), 1}};
    struct Case {
        const char* name;
        kuv::Fill fill;
        // Aggregate initialisation keeps the arrays behind these lists alive as long as cases.
        // With a constructor on Case they would end with the initialising expression, leaving the
        // lists dangling.
        std::initializer_list<double> gradient;
    };
    const Case cases[] = {
        {"linear", kuv::LinearGradient{stops, 0, 0.25, 1, 0.75}, {0, 0.25, 1, 0.75, 2, 0}},
        {"radial", kuv::RadialGradient{stops, 0.5, 0.5, 0.7}, {0.5, 0.5, 0.7, 0, 2, 1}},
        {"conic", kuv::ConicGradient{stops, 0.5, 0.4, 90}, {0.5, 0.4, 90, 0, 2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fifth gradient operand counts the stops and the sixth tells the kind: 0 linear, 1
        // radial, 2 conic. Each stop becomes "position,aarrggbb" in the text, with the
        // half-transparent accent giving alpha 7f. The shape itself then carries white in place of
        // a colour of its own.
        EXPECT_EQ(encode({canvas::FillShape{canvas::Ellipse{{0, 0, 8, 8}}, c.fill}}),
                  Expected()
                      .record(Opcode::Gradient, c.gradient)
                      .text("0,ffff0000 1,7f0a66ff")
                      .record(Opcode::FillEllipse, {0, 0, 8, 8, 0, 0, 0, white})
                      .list);
    }
    // With both present, the stroke style comes before the gradient, and the shape is last.
    EXPECT_EQ(encode({canvas::Stroke{canvas::Rectangle{}, dashed(), kuv::LinearGradient{{{pure_red, 0.125}}, 0, 0, 1, 1}}}),
              Expected()
                  .record(Opcode::StrokeStyle, {1, 2, 10, 1, 2})
                  .text("4 2.5")
                  .record(Opcode::Gradient, {0, 0, 1, 1, 1, 0})
                  .text("0.125,ffff0000")
                  .record(Opcode::StrokeRectangle, {0, 0, 0, 0, 0, 0, 3, white})
                  .list);
}

TEST(DisplayList, TextRecords) {
    // The sixth operand packs the last two values as 4 * 1 + 2 = 6, which text_anchor takes apart
    // again. A weight step of 255 with no family and no italic asks for nothing special, so no
    // Font record is written.
    canvas::DrawText plain{"Hi", std::nullopt, false, 255, {3, 4}, 12, {1, 0, 0, 1}, 1, 2};
    EXPECT_EQ(encode({plain}), Expected().record(Opcode::Text, {3, 4, 0, 0, 12, 6, 0, red}).text("Hi").list);

    auto styled = plain;
    // The literal is split because D is a hexadecimal digit and would otherwise be read as part of
    // the \x1E escape. Both control characters come out as spaces.
    styled.family = "Inter\x1E" "Display\x1F";
    styled.weight_step = 6;
    // Weight step 6 is written as the weight it stands for, (6 + 1) * 100 = 700.
    EXPECT_EQ(encode({styled}), Expected()
                                    .record(Opcode::Font, {700, 0})
                                    .text("Inter Display ")
                                    .record(Opcode::Text, {3, 4, 0, 0, 12, 6, 0, red})
                                    .text("Hi")
                                    .list);

    auto italic = plain;
    italic.italic = true;
    // Italic alone is enough for a Font record; its weight of 0 means that none was set.
    EXPECT_EQ(encode({italic}), Expected()
                                    .record(Opcode::Font, {0, 1})
                                    .text("")
                                    .record(Opcode::Text, {3, 4, 0, 0, 12, 6, 0, red})
                                    .text("Hi")
                                    .list);
}

TEST(DisplayList, InstancesGroupTheirPointsByFour) {
    std::vector<canvas::Point> points{{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}};
    // Five points fill one record of four and leave one for the next. The padding looks just like
    // points at 0,0, so the leading count of 5 is what tells a reader where the points end.
    EXPECT_EQ(encode({canvas::Instances{canvas::Ellipse{{0, 0, 2, 2}}, points, std::nullopt, pure_red}}),
              Expected()
                  .record(Opcode::Instances, {5})
                  .record(Opcode::InstancePoints, {1, 2, 3, 4, 5, 6, 7, 8})
                  .record(Opcode::InstancePoints, {9, 10})
                  .record(Opcode::FillEllipse, {0, 0, 2, 2, 0, 0, 0, red})
                  .list);
    // The order differs from that of a plain stroke: here the gradient comes before the instances,
    // while the stroke style stays next to the shape. Having a style at all is what turns the fill
    // opcode into the stroke one.
    EXPECT_EQ(encode({canvas::Instances{canvas::Rectangle{}, {{1, 1}}, dashed(), kuv::LinearGradient{{{pure_red, 0}}, 0, 0, 1, 0}}}),
              Expected()
                  .record(Opcode::Gradient, {0, 0, 1, 0, 1, 0})
                  .text("0,ffff0000")
                  .record(Opcode::Instances, {1})
                  .record(Opcode::InstancePoints, {1, 1})
                  .record(Opcode::StrokeStyle, {1, 2, 10, 1, 2})
                  .text("4 2.5")
                  .record(Opcode::StrokeRectangle, {0, 0, 0, 0, 0, 0, 3, white})
                  .list);
    canvas::StrokeStyle thin;
    thin.line_width = 0.5;
    // A width alone leaves the style at its default, so no StrokeStyle record appears.
    EXPECT_EQ(encode({canvas::Instances{canvas::Rectangle{}, {{1, 1}}, thin, pure_red}}),
              Expected()
                  .record(Opcode::Instances, {1})
                  .record(Opcode::InstancePoints, {1, 1})
                  .record(Opcode::StrokeRectangle, {0, 0, 0, 0, 0, 0, 0.5, red})
                  .list);
    // Without points nothing is written, not even the shape, which would otherwise be drawn once
    // on its own.
    EXPECT_EQ(encode({canvas::Instances{canvas::Rectangle{}, {}, std::nullopt, pure_red}}), canvas::DisplayList{});
}

TEST(DisplayList, StateAndImageRecordsCarryNoColour) {
    EXPECT_EQ(encode({canvas::Save{}, canvas::Transform{{1, 0.5, -0.5, 1, 10, 20}}, canvas::Blend{3}, canvas::Restore{}}),
              Expected()
                  .record(Opcode::Save)
                  .record(Opcode::Transform, {1, 0.5, -0.5, 1, 10, 20})
                  .record(Opcode::Blend, {3})
                  .record(Opcode::Restore)
                  .list);
    // A source rectangle needs a record of its own ahead of the image; without one, that record is
    // left out.
    EXPECT_EQ(encode({canvas::DrawImage{canvas::Rect{1, 2, 3, 4}, 42, {5, 6, 7, 8}, 0.5},
                      canvas::DrawImage{std::nullopt, 7, {0, 0, 1, 1}, 1}}),
              Expected()
                  .record(Opcode::ImageSource, {1, 2, 3, 4})
                  .record(Opcode::Image, {5, 6, 7, 8, 42, 0.5})
                  .record(Opcode::Image, {0, 0, 1, 1, 7, 1})
                  .list);
    // Shadow is the record here that does use the colour operand, left at 0 when there is no
    // colour. Offsets keep their sign, but the third value of -3 is written as 0.
    EXPECT_EQ(encode({canvas::SetShadow{accent, 1, 2, 3}, canvas::SetShadow{std::nullopt, -1, -2, -3}}),
              Expected()
                  .record(Opcode::Shadow, {1, 2, 3, 0, 0, 0, 0, light_accent})
                  .record(Opcode::Shadow, {-1, -2, 0})
                  .list);
}

TEST(DisplayList, ClipRecords) {
    const canvas::Rect r{1, 2, 30, 40};
    // The sixth operand names the kind of clip and the fifth holds the corner radius. Shapes
    // without a kind of their own clip to their bounds as kind 0: the line from 5,1 to 1,7 gives
    // 1,1 with size 4 by 6.
    EXPECT_EQ(encode({canvas::Clip{canvas::Rectangle{r}}, canvas::Clip{canvas::RoundedRectangle{6, r}},
                      canvas::Clip{canvas::Ellipse{r}}, canvas::Clip{canvas::TwoValueRectangle{7, 8, r}},
                      canvas::Clip{canvas::Line{{5, 1}, {1, 7}}}}),
              Expected()
                  .record(Opcode::Clip, {1, 2, 30, 40, 0, 0})
                  .record(Opcode::Clip, {1, 2, 30, 40, 6, 1})
                  .record(Opcode::Clip, {1, 2, 30, 40, 0, 2})
                  .record(Opcode::Clip, {1, 2, 30, 40, 0, 0})
                  .record(Opcode::Clip, {1, 1, 4, 6, 0, 0})
                  .list);

    const canvas::Polygon triangle{{{0, 0}, {10, 0}, {5, 8.5}}};
    auto polygon = encode({canvas::Clip{triangle}});
    // The key takes the place of the left edge; the top, width and height of the bounds stay in
    // operands two to four.
    EXPECT_EQ(polygon, Expected()
                           .record(Opcode::Clip, {polygon.words[1], 0, 10, 8.5, 0, 4})
                           .text("0,0 10,0 5,8.5")
                           .list);
    canvas::Path path = move_and_close();
    path.even_odd = true;
    auto clipped = encode({canvas::Clip{path}});
    // For a path the fifth operand is the even-odd flag. The 2, 0, 0 are the top and the empty
    // size of the bounds around its single point 1,2.
    EXPECT_EQ(clipped, Expected().record(Opcode::Clip, {clipped.words[1], 2, 0, 0, 1, 3}).text("M 1 2 Z").list);
}

TEST(DisplayList, GeometryKeysFollowTheGeometry) {
    // The fill is a plain colour, so the shape's record comes first and words[1] is its key. A
    // gradient would put another record in front.
    auto key_of = [](canvas::Shape shape) { return encode({canvas::FillShape{std::move(shape), pure_red}}).words[1]; };
    const canvas::Polygon triangle{{{0, 0}, {10, 0}, {5, 8.5}}};
    const double key = key_of(triangle);
    EXPECT_NE(key, 0);
    EXPECT_EQ(key, std::floor(key));
    // Below 2^53 a double holds whole numbers exactly, so the key survives being stored among the
    // words.
    EXPECT_LT(key, 9007199254740992.0);  // 2^53
    EXPECT_EQ(key_of(triangle), key);
    // Negative zero compares equal to zero and must give the same key, although its bits differ.
    EXPECT_EQ(key_of(canvas::Polygon{{{-0.0, 0}, {10, 0}, {5, 8.5}}}), key);
    EXPECT_NE(key_of(canvas::Polygon{{{0, 0}, {10, 0}, {5, 8.6}}}), key);
    EXPECT_EQ(encode({canvas::Clip{triangle}}).words[1], key);

    canvas::Path path{{canvas::MoveTo{{0, 0}}, canvas::LineTo{{10, 0}}, canvas::LineTo{{5, 8.5}}}, false};
    const double path_key = key_of(path);
    EXPECT_NE(path_key, key);
    path.even_odd = true;
    // The same points filled by another rule cover a different area, so they need a different key.
    EXPECT_NE(key_of(path), path_key);
}

TEST(DisplayList, PathText) {
    canvas::Path path{{canvas::MoveTo{{1, -2.5}}, canvas::LineTo{{3, 4}}, canvas::QuadTo{{5, 6}, {7, 8}},
                       canvas::CubicTo{{0.1, 0.2}, {0.3, 0.4}, {0.5, 0.6}}, canvas::ClosePath{}},
                      true};
    auto list = encode({canvas::FillShape{path, pure_red}});
    // The sixth operand of a filled path is its even-odd flag.
    EXPECT_EQ(list.words[6], 1);
    EXPECT_EQ(list.texts, std::vector<std::string>{"M 1 -2.5 L 3 4 Q 5 6 7 8 C 0.1 0.2 0.3 0.4 0.5 0.6 Z"});
}

TEST(CanvasNumbers, PlainText) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Never an exponent, and only the shortest digits that give the double back: 1e23 is stored as
    // 99999999999999991611392 but prints as 1 and 23 zeros. The sign of negative zero is kept,
    // unlike in the geometry text.
    const std::pair<double, std::string> cases[] = {
        {2.0, "2"},        {0.25, "0.25"},           {-1.5, "-1.5"},   {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},             {1e21, "1000000000000000000000"},
        {1e-7, "0.0000001"}, {123456789.125, "123456789.125"},     {-0.0, "-0"},
        {1e23, "100000000000000000000000"}, {-2.5e-3, "-0.0025"},  {5e-324, "0." + std::string(323, '0') + "5"},
        {nan, "NaN"},      {inf, "inf"},             {-inf, "-inf"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(canvas::plain_number_text(value), text);
    }
    const std::string tiny = canvas::plain_number_text(std::numeric_limits<double>::denorm_min());
    EXPECT_TRUE(tiny.starts_with("0.000")) << tiny;
    // from_chars leaves this at 0 when it fails, so the comparison below also catches text that
    // cannot be parsed.
    double back = 0;
    std::from_chars(tiny.data(), tiny.data() + tiny.size(), back);
    EXPECT_EQ(back, std::numeric_limits<double>::denorm_min());
}

TEST(CanvasNumbers, GeometryText) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Values are rounded to whole millionths and lose trailing zeros: 0.0000015 is 1.5 millionths
    // and becomes 0.000002, while -0.0000004 rounds to zero and drops its sign.
    const std::pair<double, const char*> cases[] = {
        {1.5, "1.5"},       {2.0, "2"},          {0.05, "0.05"},         {0.0000004, "0"},
        {-0.0000004, "0"},  {-2.25, "-2.25"},    {123.4567891, "123.456789"}, {0.0000015, "0.000002"},
        {-0.0000015, "-0.000002"}, {1e10 + 0.5, "10000000000.5"}, {8.999e9, "8999000000"},
        // From 9e15 millionths on, the plain text.
        {9e9, "9000000000"}, {9.0000000001e9, "9000000000.1"},
        {nan, "NaN"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(canvas::geometry_number_text(value), text);
    }
    // The shortest digits, then zeros: not the exact value of the double.
    EXPECT_EQ(canvas::geometry_number_text(1e300), "1" + std::string(300, '0'));
}

TEST(CanvasShapes, Bounds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(canvas::shape_bounds(canvas::RoundedRectangle{4, {1, 2, 3, 4}}), (canvas::Rect{1, 2, 3, 4}));
    EXPECT_EQ(canvas::shape_bounds(canvas::Line{{5, 1}, {1, 7}}), (canvas::Rect{1, 1, 4, 6}));
    EXPECT_EQ(canvas::shape_bounds(canvas::Polygon{}), (canvas::Rect{}));
    // Coordinates are skipped one by one, not point by point: the 3 and the 2 beside a missing
    // partner still count. That leaves x from -1 to 2 and y from 3 to 5.
    EXPECT_EQ(canvas::shape_bounds(canvas::Polygon{{{nan, 3}, {2, nan}, {-1, 5}}}), (canvas::Rect{-1, 3, 3, 2}));
    canvas::Path curve{{canvas::MoveTo{{0, 0}}, canvas::CubicTo{{-4, 9}, {8, -3}, {2, 2}}, canvas::ClosePath{}}, false};
    // Control points count as if the curve passed through them, so x runs from -4 to 8 and y from
    // -3 to 9, and the box may be larger than the curve.
    EXPECT_EQ(canvas::shape_bounds(curve), (canvas::Rect{-4, -3, 12, 12}));
    EXPECT_EQ(canvas::shape_bounds(canvas::Path{{canvas::ClosePath{}}, false}), (canvas::Rect{}));
}

TEST(CanvasShapes, TextAnchor) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The operand is rounded, limited to 0 to 11 and split into quotient and remainder by 4: 4.5
    // rounds to 5, which is 1 and 1, and 12 falls back to 11, which is 2 and 3. NaN counts as 0.
    const std::tuple<double, int, int> cases[] = {
        {0, 0, 0}, {5, 1, 1}, {10, 2, 2}, {11, 2, 3}, {3, 0, 3}, {12, 2, 3}, {-1, 0, 0},
        {1.5, 0, 2}, {4.5, 1, 1}, {-0.5, 0, 0}, {nan, 0, 0}, {1e300, 2, 3},
    };
    for (const auto& [operand, horizontal, vertical] : cases) {
        SCOPED_TRACE(operand);
        EXPECT_EQ(canvas::text_anchor(operand), (std::pair<std::uint8_t, std::uint8_t>(horizontal, vertical)));
    }
    // What a text record writes, the replay reads back.
    for (std::uint8_t h = 0; h <= 2; ++h) {
        for (std::uint8_t v = 0; v <= 3; ++v) {
            canvas::DrawText text{"x", std::nullopt, false, 255, {}, 10, {}, h, v};
            EXPECT_EQ(canvas::text_anchor(encode({text}).words[6]), std::make_pair(h, v));
        }
    }
}

TEST(CanvasStroke, ResolvesPaletteColoursNow) {
    kuv::testing::on_fresh_thread([] {
        kuv::ThemePalette::install(dark);
        auto stroke = canvas::stroke(canvas::Rectangle{}, 2.5, accent);
        // A role becomes a literal colour when stroke is called, so a palette installed later no
        // longer changes it.
        EXPECT_EQ(stroke.fill, kuv::Fill{kuv::Color::literal(dark.color(kuv::PaletteRole::Accent))});
        EXPECT_EQ(stroke.style.line_width, 2.5);
        // The line width does not count towards a style being non-default.
        EXPECT_TRUE(stroke.style.is_default());
        EXPECT_EQ(stroke.style.dash_offset, 0);
        auto adaptive = kuv::Color::adaptive({1, 0, 0, 1}, {0, 0, 1, 1});
        // An adaptive colour is passed through unresolved and picks its variant only at encoding.
        EXPECT_EQ(canvas::stroke(canvas::Rectangle{}, 1, adaptive).fill, kuv::Fill{adaptive});
    });
}

} // namespace
