// A canvas node's widget shows the display list it was created with and
// each one the framework sends later, painted as cairo paints the same
// drawing.
#include "cairo_pixels.hpp"
#include "canvas/canvas_widget.hpp"
#include "draw/widget_capture.hpp"
#include "native_tree_fixture.hpp"
#include "png_picture.hpp"

#include <kuv/spec/display_list.hpp>

#include <adwaita.h>

#include <vector>

namespace canvas_widget_test {

using kuv::gtk::testing::CairoPixels;
using kuv::gtk::testing::run_until;
namespace c = kuv::canvas;

// The filled rectangle covers x 10 to 50 and y 10 to 40. The ellipse's box starts at (50, 20) and
// is 40 wide and high, which makes a circle of radius 20 around (70, 40); its 6 wide line covers
// the radii from 17 to 23. The capture test draws the same shapes again by hand in cairo and
// probes single pixels, so a change to these numbers has to be made there too.
c::DisplayList square_and_ring() {
    const std::vector<c::DrawCommand> commands{
        c::FillShape{c::Rectangle{{10, 10, 40, 30}}, kuv::Color::literal({1, 0, 0, 1})},
        c::stroke(c::Ellipse{{50, 20, 40, 40}}, 6, kuv::Color::literal({0, 0, 1, 1})),
    };
    return c::DisplayList::encode(commands);
}

class CanvasWidget : public kuv::gtk::testing::NativeTreeTest {};

TEST_F(CanvasWidget, ACanvasNodeShowsItsFirstDrawingAndEachOneSentLater) {
    const c::DisplayList first = square_and_ring();
    const kuv::NodeId canvas = node("kuv.canvas", kuv::AnyValue::make<c::DisplayList>(first));
    GtkWidget* widget = widget_of(canvas);
    ASSERT_TRUE(kuv::gtk::vector::is_canvas(widget));
    ASSERT_NE(kuv::gtk::vector::shown_drawing(widget), nullptr);
    EXPECT_EQ(*kuv::gtk::vector::shown_drawing(widget), first);

    const std::vector<c::DrawCommand> later{
        c::FillShape{c::Ellipse{{0, 0, 10, 10}}, kuv::Color::literal({0, 1, 0, 1})}};
    const c::DisplayList second = c::DisplayList::encode(later);
    // No main loop runs between this call and the check, so the new list has to be in place when
    // queue_redraw returns.
    tree->queue_redraw(canvas, kuv::AnyValue::make<c::DisplayList>(second));
    EXPECT_EQ(*kuv::gtk::vector::shown_drawing(widget), second);

    // Anything but a display list only asks for a redraw.
    tree->queue_redraw(canvas, kuv::AnyValue{});
    EXPECT_EQ(*kuv::gtk::vector::shown_drawing(widget), second);
}

TEST_F(CanvasWidget, OtherWidgetsTakeNoDrawing) {
    GtkWidget* label = gtk_label_new("");
    // A new label has a floating reference; sinking it makes the test the owner, so the unref at
    // the end frees a widget that never had a parent.
    g_object_ref_sink(label);
    EXPECT_FALSE(kuv::gtk::vector::show_drawing(label, square_and_ring()));
    EXPECT_EQ(kuv::gtk::vector::shown_drawing(label), nullptr);
    g_object_unref(label);
}

TEST_F(CanvasWidget, AWindowCapturePaintsTheCanvasAsCairoPaintsTheDrawing) {
    adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_FORCE_LIGHT);
    const c::DisplayList drawing = square_and_ring();
    // Created empty and filled through show_drawing, so the capture proves that a replaced drawing
    // is painted, not only the first one.
    GtkWidget* canvas = kuv::gtk::vector::new_canvas(c::DisplayList{}, 0);
    gtk_widget_set_size_request(canvas, 100, 80);
    gtk_fixed_put(GTK_FIXED(host), canvas, 0, 0);
    ASSERT_TRUE(kuv::gtk::vector::show_drawing(canvas, drawing));
    show();
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(canvas) == 100 && gtk_widget_get_mapped(canvas); }));
    // A widget is mapped and has its size before it is painted, so the capture waits one frame
    // more.
    ASSERT_TRUE(kuv::gtk::testing::run_to_next_frame(canvas));

    const auto png = kuv::gtk::draw::capture_png(canvas, std::nullopt);
    ASSERT_TRUE(png.has_value()) << png.error();
    const kuv::gtk::testing::Picture picture(*png);
    ASSERT_TRUE(picture.valid());
    ASSERT_EQ(picture.width(), 100);
    ASSERT_EQ(picture.height(), 80);
    const CairoPixels expected(100, 80, [&](cairo_t* cr) {
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_rectangle(cr, 10, 10, 40, 30);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 1);
        cairo_set_line_width(cr, 6);
        // The unit circle is scaled to radius 20 around (70, 40), and the scale is undone before
        // the stroke. The path survives cairo_restore, but the line width is measured when
        // stroking: under the scale, 6 would become 120 pixels.
        cairo_save(cr);
        cairo_translate(cr, 70, 40);
        cairo_scale(cr, 20, 20);
        cairo_arc(cr, 0, 0, 1, 0, 2 * G_PI);
        cairo_restore(cr);
        cairo_stroke(cr);
    });
    // Every second pixel in both directions gives 50 by 40, or 2000 samples, of which 20 are one
    // in a hundred.
    int differing = 0;
    for (int y = 0; y < 80; y += 2)
        for (int x = 0; x < 100; x += 2)
            if (picture.at(x, y) != expected.at(x, y)) ++differing;
    // Edge pixels may round differently on the renderer's path.
    EXPECT_LE(differing, 20);
    // These three must match exactly, whatever the tolerance above let through: the middle of the
    // rectangle, the top of the ring where the line runs from y 17 to 23, and the ring's centre,
    // which stays transparent because nothing is painted behind the drawing.
    EXPECT_EQ(picture.at(30, 25), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(picture.at(70, 20), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(picture.at(70, 40)[3], 0);
    adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_DEFAULT);
}

} // namespace canvas_widget_test
