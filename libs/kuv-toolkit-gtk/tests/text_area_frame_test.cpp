// A text area looks like a field in light and in dark: a border around it,
// and the ring of the keyboard focus while it has the focus, read from its
// drawn pixels.
#include "controls/controls.hpp"
#include "gtk_fixture.hpp"
#include "draw/widget_capture.hpp"
#include "png_picture.hpp"

#include <kuv/base/cleanup.hpp>
#include <kuv/spec/text_area_props.hpp>

#include <adwaita.h>

#include <array>
#include <cstdlib>
#include <string>

#include "x11_clicks.hpp"

namespace {

using kuv::gtk::testing::GtkTest;
using kuv::gtk::testing::run_until;

using Pixel = std::array<int, 4>;

constexpr int area_width = 200;
constexpr int area_height = 90;

struct Edges {
    Pixel border;  // on the outer edge, over nothing: the theme's borders are translucent
    Pixel ring;    // just inside it
    Pixel inside;  // in the middle
};

// Read from the area's parent: a widget's own picture holds its content
// box only, and the border lies outside it. The area is the parent's first
// child, at its top left. All clear before the parent has been drawn.
Edges edges_of(GtkWidget* parent) {
    const auto png = kuv::gtk::draw::capture_png(parent, std::nullopt);
    if (!png) return {};
    const kuv::gtk::testing::Picture picture(*png);
    if (!picture.valid()) return {};
    const int middle = area_height / 2;
    return {picture.at(0, middle), picture.at(1, middle), picture.at(area_width / 2, middle)};
}

std::string text_of(const Edges& edges) {
    std::string text;
    for (const Pixel& pixel : {edges.border, edges.ring, edges.inside})
        text += " (" + std::to_string(pixel[0]) + "," + std::to_string(pixel[1]) + "," + std::to_string(pixel[2]) + "," +
                std::to_string(pixel[3]) + ")";
    return text;
}

int distance(const Pixel& a, const Pixel& b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) + std::abs(a[3] - b[3]);
}

// The accent colour is a blue.
bool accented(const Pixel& pixel) { return pixel[2] > pixel[0] + 40; }

class TextAreaFrame : public GtkTest {
protected:
    void TearDown() override {
        if (window != nullptr) gtk_window_destroy(GTK_WINDOW(window));
    }
    GtkWidget* window = nullptr;
};

TEST_F(TextAreaFrame, ATextAreaIsFramedAsAFieldAndRingedWhileItHasTheKeyboard) {
    AdwStyleManager* style = adw_style_manager_get_default();
    const kuv::Cleanup restore = [style] { adw_style_manager_set_color_scheme(style, ADW_COLOR_SCHEME_DEFAULT); };
    kuv::TextAreaProps props;
    props.placeholder = "Notes";
    GtkWidget* area = kuv::gtk::build_text_area(1, kuv::AnyValue::make<kuv::TextAreaProps>(props));
    gtk_widget_set_size_request(area, area_width, area_height);
    GtkWidget* other = gtk_button_new_with_label("Elsewhere");
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_widget_set_halign(column, GTK_ALIGN_START);
    gtk_box_append(GTK_BOX(column), area);
    gtk_box_append(GTK_BOX(column), other);
    window = gtk_window_new();
    gtk_window_set_child(GTK_WINDOW(window), column);
    gtk_window_present(GTK_WINDOW(window));
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(area) > 0 && gtk_widget_get_mapped(other); }));
    GtkWidget* view = gtk_widget_get_first_child(gtk_widget_get_first_child(area));
    ASSERT_TRUE(GTK_IS_TEXT_VIEW(view));

    for (const AdwColorScheme scheme : {ADW_COLOR_SCHEME_FORCE_LIGHT, ADW_COLOR_SCHEME_FORCE_DARK}) {
        SCOPED_TRACE(scheme == ADW_COLOR_SCHEME_FORCE_DARK ? "dark" : "light");
        adw_style_manager_set_color_scheme(style, scheme);
        gtk_widget_grab_focus(other);
        ASSERT_TRUE(run_until([&] { return (scheme == ADW_COLOR_SCHEME_FORCE_DARK) == adw_style_manager_get_dark(style); }));
        ASSERT_TRUE(run_until([&] {
            const Edges seen = edges_of(column);
            return seen.inside[3] == 255 && !accented(seen.ring);
        })) << "not drawn, or a ring without the focus:" << text_of(edges_of(column));
        const Edges blurred = edges_of(column);
        EXPECT_GT(distance(blurred.border, blurred.inside), 20) << "the border is not told from the area";
        EXPECT_EQ(blurred.inside[3], 255) << "the area has no background of its own";

        // Other tests' windows on a shared display take the X focus at any
        // time; the window is given it again until the area shows focus.
        const kuv::gtk::testing::X11Input input;
        const auto xid = kuv::gtk::testing::surface_point(area).window;
        gtk_widget_grab_focus(view);
        ASSERT_TRUE(run_until([&] {
            if (!gtk_window_is_active(GTK_WINDOW(window))) input.focus(xid);
            return (gtk_widget_get_state_flags(area) & GTK_STATE_FLAG_FOCUS_WITHIN) != 0;
        }));
        EXPECT_TRUE(run_until([&] {
            if (!gtk_window_is_active(GTK_WINDOW(window))) input.focus(xid);
            return accented(edges_of(column).ring);
        })) << "no ring while it has the keyboard:" << text_of(edges_of(column));
    }
}

} // namespace
