// A focusable node's widget shows a ring while it has the keyboard focus
// and the window shows focus, and none otherwise.
#include "draw/widget_capture.hpp"
#include "native_tree_fixture.hpp"
#include "png_picture.hpp"

#include <kuv/spec/display_list.hpp>
#include <kuv/toolkit-gtk/testing/x11_input.hpp>

#include <gdk/x11/gdkx.h>

namespace focus_ring_test {

using kuv::gtk::testing::run_until;

class FocusRing : public kuv::gtk::testing::NativeTreeTest {};

TEST_F(FocusRing, AFocusedFocusableNodeIsRingedInsideItsEdges) {
    // An empty canvas paints nothing itself, so any pixel is the ring's.
    const kuv::NodeId canvas = node("kuv.canvas", kuv::AnyValue::make<kuv::canvas::DisplayList>(kuv::canvas::DisplayList{}));
    tree->append_child(root, canvas);
    tree->set_focusable(canvas, true);
    GtkWidget* widget = widget_of(canvas);
    ASSERT_NE(widget, nullptr);
    gtk_widget_set_size_request(widget, 60, 40);
    show();
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(widget) == 60 && gtk_widget_get_mapped(widget); }));

    const auto edge_alpha = [&] {
        const auto png = kuv::gtk::draw::capture_png(widget, std::nullopt);
        EXPECT_TRUE(png.has_value()) << (png ? "" : png.error());
        const kuv::gtk::testing::Picture picture(png.value_or(std::vector<std::uint8_t>{}));
        EXPECT_TRUE(picture.valid());
        return picture.valid() ? std::array{picture.at(1, 20)[3], picture.at(30, 20)[3]} : std::array{-1, -1};
    };
    EXPECT_EQ(edge_alpha(), (std::array{0, 0})) << "ringed before it had the focus";

    // Other tests' windows on a shared display take the X focus at any
    // time; the window is given it again until the widget shows focus.
    const kuv::gtk::testing::X11Input input;
    const auto xid = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window)));
    gtk_window_set_focus_visible(GTK_WINDOW(window), TRUE);
    gtk_widget_grab_focus(widget);
    ASSERT_TRUE(run_until([&] {
        if (!gtk_window_is_active(GTK_WINDOW(window))) input.focus(xid);
        return (gtk_widget_get_state_flags(widget) & GTK_STATE_FLAG_FOCUS_VISIBLE) != 0;
    }));
    ASSERT_TRUE(run_until([&] {
        if (!gtk_window_is_active(GTK_WINDOW(window))) input.focus(xid);
        return edge_alpha()[0] > 0;
    })) << "no ring on the focused widget";
    // The ring lies along the edges and leaves the inside as the widget drew it.
    EXPECT_EQ(edge_alpha()[1], 0);
}

} // namespace focus_ring_test
