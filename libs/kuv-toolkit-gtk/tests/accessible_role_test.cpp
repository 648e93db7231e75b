// Roles that pieces give their nodes reach the widgets assistive technology
// reads, and the tree keeps them in the node's record as the headless tree does.
#include "controls_fixture.hpp"

#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>

namespace {

using kuv::Accessibility;
using kuv::NodeId;
using kuv::gtk::testing::Controls;

TEST_F(Controls, HeadingAndButtonRolesReachTheLabelWidgets) {
    struct Case {
        const char* name;
        std::unique_ptr<kuv::Wrapper> (*decorator)();
        GtkAccessibleRole role;
        std::uint8_t code;
    };
    std::vector<std::pair<NodeId, Case>> mounted;
    for (const Case& c : {Case{"heading", kuv::accessibility_heading, GTK_ACCESSIBLE_ROLE_HEADING, Accessibility::role_heading},
                          Case{"button", kuv::accessibility_button_role, GTK_ACCESSIBLE_ROLE_BUTTON, Accessibility::role_button}})
        mounted.emplace_back(mount(kuv::label(c.name) | kuv::accessibility_label("Inbox") | c.decorator()), c);
    show();
    for (const auto& [node, c] : mounted) {
        SCOPED_TRACE(c.name);
        GtkWidget* widget = widget_of(node);
        ASSERT_TRUE(GTK_IS_LABEL(widget));
        EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget)), c.role);
        const auto record = kuv::with_tree([&](kuv::Tree& t) { return t.accessibility(node); });
        ASSERT_TRUE(record);
        EXPECT_EQ(record->role, c.code);
        EXPECT_EQ(record->label, "Inbox");
    }
}

TEST_F(Controls, ARoleReachesALabelMountedInAShownWindow) {
    show();
    const NodeId node = mount(kuv::label("Groups") | kuv::accessibility_heading());
    ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return gtk_widget_get_mapped(widget_of(node)); }));
    EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget_of(node))), GTK_ACCESSIBLE_ROLE_HEADING);
}

TEST_F(Controls, APlainLabelKeepsItsOwnRole) {
    const NodeId node = mount(kuv::label("Plain") | kuv::accessibility_label("Plain text"));
    show();
    EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget_of(node))), GTK_ACCESSIBLE_ROLE_LABEL);
}

} // namespace
