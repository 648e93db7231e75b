// The standard list row shows only the parts its props fill.
#include "images/button_content.hpp"
#include "images/icon_cache.hpp"
#include "native_tree_fixture.hpp"
#include "svg_assets.hpp"
#include "widget_pixels.hpp"

#include <kuv/spec/list_props.hpp>

#include <string>
#include <vector>

namespace {

using kuv::NodeId;
using kuv::gtk::testing::NativeTreeTest;

// The row's visible labels' texts and whether an image is shown, in order.
std::vector<std::string> shown_parts(GtkWidget* widget) {
    std::vector<std::string> parts;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        // Tests the widget's own flag, not whether it is on screen, so it also works for a row
        // that no window shows. A hidden container drops out with everything in it.
        if (!gtk_widget_get_visible(child)) continue;
        if (GTK_IS_LABEL(child)) parts.emplace_back(gtk_label_get_text(GTK_LABEL(child)));
        else if (GTK_IS_IMAGE(child)) {
            // Null when the image shows something other than a named icon; such an image is listed
            // as "[drawn]".
            const char* name = gtk_image_get_icon_name(GTK_IMAGE(child));
            parts.emplace_back("[" + std::string(name ? name : "drawn") + "]");
        }
        else for (const std::string& inner : shown_parts(child)) parts.push_back(inner);
    }
    return parts;
}

class NativeListItem : public NativeTreeTest {
protected:
    GtkWidget* row_for(const kuv::ListItemProps& props) {
        // The item gets no parent and no layout delegate: its widgets can be read as soon as it is
        // created, without layout or a window.
        const NodeId item = tree->create_node("kuv.list_item", kuv::AnyValue::make<kuv::ListItemProps>(props), nullptr, {},
                                              kuv::NativeView::Own, kuv::MeasureBoundary::Passes, owner);
        return widget_of(item);
    }
};

TEST_F(NativeListItem, ShowsOnlyThePartsItsPropsFill) {
    struct Case {
        kuv::ListItemProps props;
        std::vector<std::string> shown;
    };
    // The expected parts follow the order of the widgets, so a leading image comes before the
    // title and the check mark after it. An image name that cannot be found leaves no part at all,
    // not an empty image.
    const std::vector<Case> cases{
        {{.title = "Groceries"}, {"Groceries"}},
        {{.title = "Groceries", .subtitle = "3 open", .value = "12"}, {"Groceries", "3 open", "12"}},
        {{.title = "Done", .leading_image = kuv::Symbol::Check, .checked = true},
         {"[" + kuv::gtk::images::themed_symbol_icon(kuv::Symbol::Check).value_or("?") + "]", "Done",
          "[object-select-symbolic]"}},
        // No theme icon: the drawing's icon from the cache, else the drawing itself.
        {{.title = "Dot", .leading_image = kuv::Symbol::CircleFilled},
         {"[" + kuv::gtk::images::symbol_icon_name(kuv::Symbol::CircleFilled).value_or("drawn") + "]", "Dot"}},
        {{.title = "Lost", .leading_image = kuv::NamedImage{"no-such-drawing"}}, {"Lost"}},
    };
    for (const Case& c : cases) {
        // The subtitle tells the two "Groceries" cases apart, as "Groceries/" and "Groceries/3
        // open".
        SCOPED_TRACE(c.props.title + "/" + c.props.subtitle);
        GtkWidget* row = row_for(c.props);
        // Stops the test on a null or different widget before its children are walked.
        ASSERT_TRUE(GTK_IS_BOX(row));
        EXPECT_EQ(shown_parts(row), c.shown);
    }
}

// A program's own drawing leads the row at 16 pixels, in its tint.
TEST_F(NativeListItem, ANamedImageLeadsTheRowInItsTint) {
    const kuv::gtk::testing::SvgAssets assets;
    // The drawing is added before the item is created, so its name can already be resolved.
    assets.add_square("inbox", 16);
    const NodeId item = tree->create_node(
        "kuv.list_item",
        kuv::AnyValue::make<kuv::ListItemProps>(kuv::ListItemProps{
            .title = "Inbox", .leading_image = kuv::NamedImage{"inbox", kuv::Color::literal(kuv::Rgba::from_bytes(0, 128, 255))}}),
        std::make_shared<kuv::IntrinsicDelegate>(), {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, owner);
    tree->append_child(root, item);
    // Unlike the rows above, this item is put under the root, laid out and shown, because its
    // pixels are read.
    tree->layout_if_needed();
    show();
    GtkWidget* row = widget_of(item);
    // The image sits two levels down, inside the row's first child. The null check keeps a row
    // without children from being searched further and leaves the report to the assertion.
    GtkWidget* leading = gtk_widget_get_first_child(row);
    GtkWidget* image = leading ? gtk_widget_get_first_child(leading) : nullptr;
    ASSERT_TRUE(image && GTK_IS_IMAGE(image)) << "no leading image";
    EXPECT_EQ(gtk_image_get_pixel_size(GTK_IMAGE(image)), 16);
    // Until the image is allocated its width is 0 and the sample point below would be its corner,
    // not its middle.
    ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return gtk_widget_get_width(image) >= 16; }));
    // At 16 by 16 the sample is taken at (8, 8), inside the square and away from its blended
    // edges, so the colour can be compared exactly with the tint's bytes.
    EXPECT_EQ(kuv::gtk::testing::drawn_colour(image, gtk_widget_get_width(image) / 2, gtk_widget_get_height(image) / 2),
              (std::array<int, 3>{0, 128, 255}));
}

} // namespace
