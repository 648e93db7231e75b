// The standard list row shows only the parts its props fill.
#include "native_tree_fixture.hpp"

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
        if (!gtk_widget_get_visible(child)) continue;
        if (GTK_IS_LABEL(child)) parts.emplace_back(gtk_label_get_text(GTK_LABEL(child)));
        else if (GTK_IS_IMAGE(child)) parts.emplace_back("[" + std::string(gtk_image_get_icon_name(GTK_IMAGE(child))) + "]");
        else for (const std::string& inner : shown_parts(child)) parts.push_back(inner);
    }
    return parts;
}

class NativeListItem : public NativeTreeTest {
protected:
    GtkWidget* row_for(const kuv::ListItemProps& props) {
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
    const std::vector<Case> cases{
        {{.title = "Groceries"}, {"Groceries"}},
        {{.title = "Groceries", .subtitle = "3 open", .value = "12"}, {"Groceries", "3 open", "12"}},
        {{.title = "Inbox", .icon_name = "mail-unread-symbolic", .checked = true},
         {"[mail-unread-symbolic]", "Inbox", "[object-select-symbolic]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.props.title + "/" + c.props.subtitle);
        GtkWidget* row = row_for(c.props);
        ASSERT_TRUE(GTK_IS_BOX(row));
        EXPECT_EQ(shown_parts(row), c.shown);
    }
}

} // namespace
