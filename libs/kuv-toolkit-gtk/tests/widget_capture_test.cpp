// Capture renders what a window shows, at the size asked for, pixel for
// pixel; a window of styled labels and buttons is captured whole.
#include "draw/widget_capture.hpp"
#include "gtk_fixture.hpp"
#include "images/button_content.hpp"
#include "png_picture.hpp"
#include "text/label_text.hpp"
#include "theme/surface_css.hpp"

#include <adwaita.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

using kuv::gtk::draw::capture_png;
using kuv::gtk::testing::GtkTest;
using kuv::gtk::testing::run_until;

// At namespace scope because the draw function is a lambda turned into a C function pointer, which
// can't capture anything.
constexpr GdkRGBA square_blue{0, 0, 1, 1};

// Sized as the framework's layout sizes labels: at their natural width (a
// GtkFixed alone would give an ellipsizing label its minimum).
void size_naturally(GtkWidget* label) {
    // Measures with no limit on the height, then asks for that width and leaves the height to GTK.
    // The width is fixed from then on, so text and font must be set before this is called.
    int natural = 0;
    gtk_widget_measure(label, GTK_ORIENTATION_HORIZONTAL, -1, nullptr, &natural, nullptr, nullptr);
    gtk_widget_set_size_request(label, natural, -1);
}

// Holds an undecorated window with one GtkFixed. Tests add their widgets, call present() and then
// capture, in that order, since a widget has no size before the window is laid out.
class WidgetCapture : public GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked here. `window` then stays null and TearDown has nothing to undo.
        if (HasFatalFailure()) return;
        // Forces the light scheme so that colours taken from the theme don't depend on the
        // desktop. The style manager is shared by the whole process, so TearDown sets the default
        // back.
        adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_FORCE_LIGHT);
        window = gtk_window_new();
        // With no title bar the content starts at the window's corner, so positions in the
        // GtkFixed times the scale are pixel positions in the capture.
        gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
        gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
        fixed = gtk_fixed_new();
        gtk_window_set_child(GTK_WINDOW(window), fixed);
    }
    void TearDown() override {
        if (!window) return;
        gtk_window_destroy(GTK_WINDOW(window));
        adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_DEFAULT);
    }
    // A 100 by 100 blue square at (20, 10).
    GtkWidget* add_square() {
        GtkWidget* square = gtk_drawing_area_new();
        gtk_widget_set_size_request(square, 100, 100);
        // Fills whatever size it is given with opaque blue, so each pixel of the square has one
        // known value.
        gtk_drawing_area_set_draw_func(
            GTK_DRAWING_AREA(square),
            [](GtkDrawingArea*, cairo_t* cr, int width, int height, gpointer) {
                gdk_cairo_set_source_rgba(cr, &square_blue);
                cairo_rectangle(cr, 0, 0, width, height);
                cairo_fill(cr);
            },
            nullptr, nullptr);
        gtk_fixed_put(GTK_FIXED(fixed), square, 20, 10);
        return square;
    }
    void present() {
        gtk_window_present(GTK_WINDOW(window));
        // Waits for the real size as well as for the mapping, because the tests compute the
        // picture's size from the window's.
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(window) >= 400 && gtk_widget_get_mapped(window); }));
        // Lets one more frame pass, so the widgets have been drawn before anything is captured.
        ASSERT_TRUE(kuv::gtk::testing::run_to_next_frame(window));
    }

    GtkWidget* window = nullptr;
    GtkWidget* fixed = nullptr;
};

TEST_F(WidgetCapture, AScaledWindowCaptureHasTheScaledSizeAndItsPixelsOverAnOpaqueBackground) {
    add_square();
    present();
    const auto png = capture_png(window, 2.0);
    ASSERT_TRUE(png.has_value()) << png.error();
    const kuv::gtk::testing::Picture picture(*png);
    ASSERT_TRUE(picture.valid());
    EXPECT_EQ(picture.width(), gtk_widget_get_width(window) * 2);
    EXPECT_EQ(picture.height(), gtk_widget_get_height(window) * 2);
    // Inside the square, at twice its coordinates.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{42, 22}, {140, 120}, {236, 216}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_EQ(picture.at(x, y), (std::array<int, 4>{0, 0, 255, 255}));
    }
    // Outside it, the window is opaque.
    EXPECT_EQ(picture.at(600, 500)[3], 255);
    // Pixel (600, 500) is (300, 250) in the window, well clear of the square.
    EXPECT_NE(picture.at(600, 500), (std::array<int, 4>{0, 0, 255, 255}));
}

TEST_F(WidgetCapture, AnUnscaledCaptureOfAWidgetKeepsItsSizeAndTransparency) {
    GtkWidget* square = add_square();
    GtkWidget* frame = gtk_fixed_new();
    gtk_widget_set_size_request(frame, 60, 60);
    gtk_fixed_put(GTK_FIXED(fixed), frame, 200, 200);
    present();
    // With no scale the picture has one pixel for each unit of the widget's size.
    const auto png = capture_png(square, std::nullopt);
    ASSERT_TRUE(png.has_value()) << png.error();
    const kuv::gtk::testing::Picture picture(*png);
    ASSERT_TRUE(picture.valid());
    EXPECT_EQ(picture.width(), 100);
    EXPECT_EQ(picture.height(), 100);
    // The picture starts at the widget's own corner, not the window's: (0, 0) is blue although the
    // square stands at (20, 10). Together with (99, 99) this checks that nothing around it is
    // taken in.
    EXPECT_EQ(picture.at(0, 0), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(picture.at(99, 99), (std::array<int, 4>{0, 0, 255, 255}));
}

TEST_F(WidgetCapture, AWidgetNotYetAllocatedHasNothingToCapture) {
    GtkWidget* square = add_square();
    // The window is never presented, so the square has no size yet, whatever it requested. The
    // capture must report an error and not return an empty picture.
    const auto png = capture_png(square, 2.0);
    ASSERT_FALSE(png.has_value());
    EXPECT_EQ(png.error(), "zero-size window");
}

// Styled labels, buttons and a decorated card as the user sees them. With
// KUV_TEST_CAPTURE_DIR set the capture is kept there as "styled.png".
TEST_F(WidgetCapture, StyledLabelsButtonsAndACardRenderInAWindowCapture) {
    using kuv::Color;
    using kuv::Rgba;
    using kuv::TextFont;
    using kuv::TextRun;
    using namespace kuv::gtk;
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    gtk_widget_set_margin_start(column, 12);
    gtk_widget_set_margin_top(column, 12);
    gtk_fixed_put(GTK_FIXED(fixed), column, 0, 0);
    // Text comes first, then font and colour, and the measuring last, since the natural width
    // depends on the text and the font.
    const auto add_label = [&](text::LabelRecord record) {
        GtkWidget* label = gtk_label_new("");
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        gtk_box_append(GTK_BOX(column), label);
        text::set_label_text(label, record.text, record.runs);
        text::apply_label_update(label, kuv::label_update::Font{record.font});
        if (record.color) text::apply_label_update(label, kuv::label_update::Foreground{*record.color});
        size_naturally(label);
    };
    kuv::LabelFont title;
    title.face = TextFont::named(1);
    // The & and the < are special in Pango markup, so this title shows properly only if it is
    // escaped or set as plain text.
    add_label({title, "Groceries & <errands>", std::nullopt, {}, std::nullopt, false});
    TextRun bold{}, link{}, struck{};
    // A run covers the characters from `start` up to but not including `end`: 0 to 3 is "Buy", 8
    // to 12 is "milk" and 14 to 20 is "butter". Changing the text below means counting these
    // again.
    bold.weight = 6, bold.start = 0, bold.end = 3;
    link.link = "https://example.org", link.start = 8, link.end = 12;
    struck.strikethrough = kuv::TextLine{}, struck.foreground = Color::literal(Rgba{0.8, 0.1, 0.1, 1});
    struck.start = 14, struck.end = 20;
    add_label({kuv::LabelFont{}, "Buy oat milk, butter \"salted\"", std::vector<TextRun>{bold, link, struck}, {},
               std::nullopt, false});
    kuv::LabelFont mono;
    mono.monospace = true;
    mono.italic = true;
    add_label({mono, "due 2026-12-15", std::nullopt, {}, Color::literal(Rgba{0.1, 0.4, 0.8, 1}), false});
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_box_append(GTK_BOX(column), buttons);
    // A style is either one of the named appearances or a colour; the four buttons below use three
    // appearances and one colour.
    const auto add_button = [&](images::ButtonContent content, kuv::ButtonStyle style) {
        GtkWidget* button = gtk_button_new();
        gtk_box_append(GTK_BOX(buttons), button);
        images::set_button_content(button, content);
        images::apply_button_style(button, style);
    };
    add_button({"Save", kuv::ButtonIcon{kuv::Symbol::Save}, false}, kuv::ButtonAppearance::Suggested);
    add_button({"Add", kuv::ButtonIcon{kuv::Symbol::CircleFilled}, true}, kuv::ButtonAppearance::Default);
    add_button({"Delete", kuv::ButtonIcon{}, false}, Color::literal(Rgba{0.75, 0.1, 0.15, 1}));
    add_button({"Later", kuv::ButtonIcon{}, false}, kuv::ButtonAppearance::Plain);
    GtkWidget* card = gtk_fixed_new();
    gtk_widget_set_size_request(card, 220, 70);
    gtk_widget_set_margin_top(card, 8);
    gtk_box_append(GTK_BOX(column), card);
    kuv::ContainerProps decoration;
    // One stop comes from the palette and one is a fixed colour, so the gradient goes through both
    // ways of naming a colour.
    decoration.fill = kuv::LinearGradient{
        {{Color::role(kuv::PaletteRole::SecondaryBackground), 0}, {Color::literal(Rgba{0.85, 0.9, 1, 1}), 1}}, 0, 0, 1, 1};
    decoration.corner_radius = 12;
    decoration.border = kuv::Border{Color::literal(Rgba{0.2, 0.4, 0.8, 1}), 2};
    decoration.shadow = kuv::Shadow{Color::literal(Rgba{0, 0, 0, 0.3}), 0, 3, 8};
    theme::apply_surface_css(card, decoration);
    // The size is the same 220 by 70 the card requests above; change both together.
    theme::set_surface_css(card, 220, 70);
    GtkWidget* inside = gtk_label_new("");
    text::set_label_text(inside, "A decorated card", std::nullopt);
    // This label stands directly in a GtkFixed, so it needs its natural width requested as the
    // others do.
    size_naturally(inside);
    gtk_fixed_put(GTK_FIXED(card), inside, 16, 24);
    // Comes after all the widgets are in place, so the frame it waits for holds the whole window.
    present();

    const auto png = capture_png(window, 2.0);
    ASSERT_TRUE(png.has_value()) << png.error();
    const kuv::gtk::testing::Picture picture(*png);
    ASSERT_TRUE(picture.valid());
    EXPECT_EQ(picture.width(), gtk_widget_get_width(window) * 2);
    // The picture is kept for looking at; the checks above cover only its validity and width. The
    // folder must already exist, as the stream creates the file but no directories, and binary
    // mode keeps the PNG bytes unchanged.
    if (const char* folder = std::getenv("KUV_TEST_CAPTURE_DIR")) {
        std::ofstream(std::string(folder) + "/styled.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }
}

} // namespace
