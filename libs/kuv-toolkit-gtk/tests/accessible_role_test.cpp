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

// Every field of the record that GTK has a place for reaches the widget,
// and later records change only what they set.
TEST_F(Controls, TheRecordsNameDescriptionValueAndSelectionReachTheWidget) {
    const NodeId node = mount(kuv::label("Inbox"));
    show();
    GtkAccessible* widget = GTK_ACCESSIBLE(widget_of(node));
    const auto apply = [&](Accessibility update) { kuv::with_tree([&](kuv::Tree& t) { t.set_accessibility(node, update); }); };
    const auto has_text = [&](GtkAccessibleProperty property, const char* expected) {
        char* mismatch = gtk_test_accessible_check_property(widget, property, expected);
        const bool same = mismatch == nullptr;
        g_free(mismatch);
        return same;
    };
    const auto is_selected = [&](gboolean expected) {
        char* mismatch = gtk_test_accessible_check_state(widget, GTK_ACCESSIBLE_STATE_SELECTED, expected);
        const bool same = mismatch == nullptr;
        g_free(mismatch);
        return same;
    };
    EXPECT_FALSE(gtk_test_accessible_has_state(widget, GTK_ACCESSIBLE_STATE_SELECTED)) << "unset stays unset";

    Accessibility first;
    first.identifier = "inbox_row";
    first.description = "Items without a list";
    first.value_text = "3 items";
    first.selected = Accessibility::selected_true;
    apply(first);
    EXPECT_STREQ(gtk_widget_get_name(GTK_WIDGET(widget)), "inbox_row");
    EXPECT_TRUE(has_text(GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, "Items without a list"));
    EXPECT_TRUE(has_text(GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT, "3 items"));
    EXPECT_TRUE(is_selected(TRUE));

    Accessibility later;
    later.selected = Accessibility::selected_false;
    apply(later);
    EXPECT_TRUE(is_selected(FALSE));
    EXPECT_STREQ(gtk_widget_get_name(GTK_WIDGET(widget)), "inbox_row") << "a record without a name keeps it";
    const auto record = kuv::with_tree([&](kuv::Tree& t) { return t.accessibility(node); });
    ASSERT_TRUE(record);
    EXPECT_EQ(record->identifier, "inbox_row");
    EXPECT_EQ(record->selected, Accessibility::selected_false);
}

} // namespace
