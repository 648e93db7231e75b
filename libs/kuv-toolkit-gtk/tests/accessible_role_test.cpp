// Roles that pieces give their nodes reach the widgets assistive technology
// reads, and the tree keeps them in the node's record as the headless tree does.
#include "controls_fixture.hpp"

#include <kuv/base/log.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/inputs.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

namespace {

using kuv::Accessibility;
using kuv::NodeId;
using kuv::gtk::testing::Controls;

// Checks each role in two places, on the GTK widget that assistive technology reads and in the
// record the tree keeps, where the role is a numeric code.
TEST_F(Controls, HeadingAndButtonRolesReachTheLabelWidgets) {
    struct Case {
        const char* name;
        std::unique_ptr<kuv::Wrapper> (*decorator)();
        GtkAccessibleRole role;
        std::uint8_t code;
    };
    // Each case is kept beside its node because the window is shown only after both labels are
    // mounted, which leaves the checks to a second loop.
    std::vector<std::pair<NodeId, Case>> mounted;
    // The visible text is the case's name while the accessible label is "Inbox", so the label
    // check below cannot pass on the visible text.
    for (const Case& c : {Case{"heading", kuv::accessibility_heading, GTK_ACCESSIBLE_ROLE_HEADING, Accessibility::role_heading},
                          Case{"button", kuv::accessibility_button_role, GTK_ACCESSIBLE_ROLE_BUTTON, Accessibility::role_button}})
        mounted.emplace_back(mount(kuv::label(c.name) | kuv::accessibility_label("Inbox") | c.decorator()), c);
    show();
    for (const auto& [node, c] : mounted) {
        SCOPED_TRACE(c.name);
        GtkWidget* widget = widget_of(node);
        // The role has to sit on a real label: a node turned into a GtkButton to gain the button
        // role would fail here.
        ASSERT_TRUE(GTK_IS_LABEL(widget));
        EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget)), c.role);
        const auto record = kuv::with_tree([&](kuv::Tree& t) { return t.accessibility(node); });
        ASSERT_TRUE(record);
        EXPECT_EQ(record->role, c.code);
        EXPECT_EQ(record->label, "Inbox");
    }
}

// The reverse order of the test above: the window is already up when the label is mounted, so the
// role has to arrive with a late widget.
TEST_F(Controls, ARoleReachesALabelMountedInAShownWindow) {
    show();
    const NodeId node = mount(kuv::label("Groups") | kuv::accessibility_heading());
    // Mapping happens as the main loop runs, so the role is read only once the label is on screen.
    ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return gtk_widget_get_mapped(widget_of(node)); }));
    EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget_of(node))), GTK_ACCESSIBLE_ROLE_HEADING);
}

// The counterpart of the tests above: a record that sets a label but no role must leave GTK's own
// role for labels in place.
TEST_F(Controls, APlainLabelKeepsItsOwnRole) {
    const NodeId node = mount(kuv::label("Plain") | kuv::accessibility_label("Plain text"));
    show();
    EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget_of(node))), GTK_ACCESSIBLE_ROLE_LABEL);
}

// Every field of the record that GTK has a place for reaches the widget,
// and later records change only what they set.
TEST_F(Controls, TheRecordsNameDescriptionValueAndSelectionReachTheWidget) {
    // Mounted without any accessibility wrapper, so what the widget shows later comes from the
    // records applied below.
    const NodeId node = mount(kuv::label("Inbox"));
    show();
    GtkAccessible* widget = GTK_ACCESSIBLE(widget_of(node));
    const auto apply = [&](Accessibility update) { kuv::with_tree([&](kuv::Tree& t) { t.set_accessibility(node, update); }); };
    const auto has_text = [&](GtkAccessibleProperty property, const char* expected) {
        // GTK's check returns null on a match and otherwise a newly allocated string with the
        // value it found, which has to be freed here.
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
    // Selection has three states in GTK: true, false and not set. A label that was never given one
    // must not be announced as unselected, so the state has to be absent and not merely false.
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

    // Only the selection is set here. The other fields keep their defaults, which must count as
    // "not said" and not as a wish to clear what the first record gave.
    Accessibility later;
    later.selected = Accessibility::selected_false;
    apply(later);
    EXPECT_TRUE(is_selected(FALSE));
    EXPECT_STREQ(gtk_widget_get_name(GTK_WIDGET(widget)), "inbox_row") << "a record without a name keeps it";
    // The record read back is the sum of both updates: the identifier comes from the first and the
    // selection from the second.
    const auto record = kuv::with_tree([&](kuv::Tree& t) { return t.accessibility(node); });
    ASSERT_TRUE(record);
    EXPECT_EQ(record->identifier, "inbox_row");
    EXPECT_EQ(record->selected, Accessibility::selected_false);
}

// What a widget's accessible view holds, as GTK's test checks read it.
bool has_text(GtkWidget* widget, GtkAccessibleProperty property, const char* expected) {
    char* mismatch = gtk_test_accessible_check_property(GTK_ACCESSIBLE(widget), property, expected);
    const bool same = mismatch == nullptr;
    g_free(mismatch);
    return same;
}
// Asks for the state being TRUE, so a widget whose hidden state is FALSE and one that has no such
// state both count as not hidden.
bool is_hidden(GtkWidget* widget) {
    char* mismatch = gtk_test_accessible_check_state(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE);
    const bool hidden = mismatch == nullptr;
    g_free(mismatch);
    return hidden;
}

// Fills in two fields and leaves the rest unset, so that a test can add a single further field,
// such as hidden, and know where it came from.
Accessibility described(const char* label, const char* description) {
    Accessibility record;
    record.label = label;
    record.description = description;
    return record;
}

// A node named after it was described and given a tooltip keeps both; a
// wrapper named leaves the record of the widget it wraps alone. The
// headless tree keeps the same records.
TEST_F(Controls, NamingANodeKeepsItsRecordAndTooltip) {
    // The node that is given the element id, and the node whose widget is looked at. They are the
    // same for the plain label and differ for the wrapper, which is named while its child is
    // shown.
    struct Named {
        NodeId node;
        NodeId shown;
    };
    // Takes the tree as a parameter so that exactly the same steps run on the GTK tree and on the
    // headless one, whose records are compared at the end.
    const auto build = [](kuv::Tree& t, NodeId parent, kuv::Owner owner) {
        const auto make = [&](kuv::NativeView native) {
            const NodeId made = t.create_node("kuv.label", kuv::AnyValue{}, std::make_shared<kuv::IntrinsicDelegate>(), {},
                                              native, kuv::MeasureBoundary::Passes, owner);
            return made;
        };
        const NodeId label = make(kuv::NativeView::Own);
        t.append_child(parent, label);
        t.set_accessibility(label, described("Archive", "Moves the task out of the list"));
        t.set_tooltip(label, "Archive (Ctrl+E)");
        // The id is set last on purpose: it ends up in the record as the identifier, and writing
        // it must not wipe the label, description and tooltip set before.
        t.set_element_id(label, "archive");

        const NodeId wrapper = make(kuv::NativeView::Without);
        const NodeId wrapped = make(kuv::NativeView::Own);
        t.append_child(parent, wrapper);
        t.append_child(wrapper, wrapped);
        // The wrapped node carries the whole record, including hidden, before its wrapper is
        // named. The wrapper then has a record with only an identifier, which must not be applied
        // over the child's widget.
        Accessibility hidden = described("Due date", "When the task is due");
        hidden.hidden = 1;
        t.set_accessibility(wrapped, hidden);
        t.set_element_id(wrapper, "due");
        return std::pair(Named{label, label}, Named{wrapper, wrapped});
    };
    const auto [label, wrapper] = kuv::with_tree([&](kuv::Tree& t) { return build(t, root, owner); });
    show();

    GtkWidget* label_widget = widget_of(label.node);
    EXPECT_STREQ(gtk_widget_get_name(label_widget), "archive");
    EXPECT_TRUE(has_text(label_widget, GTK_ACCESSIBLE_PROPERTY_LABEL, "Archive"));
    EXPECT_STREQ(gtk_widget_get_tooltip_text(label_widget), "Archive (Ctrl+E)");
    EXPECT_TRUE(has_text(label_widget, GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, "Archive (Ctrl+E)"))
        << "the tooltip set last describes the widget";
    GtkWidget* wrapped_widget = widget_of(wrapper.shown);
    EXPECT_TRUE(has_text(wrapped_widget, GTK_ACCESSIBLE_PROPERTY_LABEL, "Due date"));
    EXPECT_TRUE(has_text(wrapped_widget, GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, "When the task is due"));
    EXPECT_TRUE(is_hidden(wrapped_widget)) << "the wrapper's empty record does not show it";

    // This tree is not installed as the current one, so it is called directly and not through
    // with_tree.
    kuv::testing::HeadlessTree headless;
    const kuv::Owner headless_owner = kuv::create_owner();
    const auto [headless_label, headless_wrapper] = build(headless, headless.add_root_window(), headless_owner);
    // The wrapper's own node is compared as well as the one it wraps, so a record that leaked from
    // one to the other on just one of the trees would show up.
    for (const auto& [gtk_node, headless_node] : {std::pair(label.node, headless_label.node), std::pair(wrapper.node, headless_wrapper.node),
                                                  std::pair(wrapper.shown, headless_wrapper.shown)}) {
        const auto on_gtk = kuv::with_tree([&](kuv::Tree& t) { return t.accessibility(gtk_node); });
        const auto on_headless = headless.accessibility(headless_node);
        ASSERT_TRUE(on_gtk && on_headless);
        EXPECT_EQ(on_gtk->label, on_headless->label);
        EXPECT_EQ(on_gtk->description, on_headless->description);
        EXPECT_EQ(on_gtk->identifier, on_headless->identifier);
        EXPECT_EQ(on_gtk->hidden, on_headless->hidden);
    }
    // Equal records would also be found if both trees had lost the same field, so the label and
    // identifier are checked against their actual values too.
    EXPECT_EQ(headless.accessibility(headless_label.node)->label, "Archive");
    EXPECT_EQ(headless.accessibility(headless_label.node)->identifier, "archive");
    kuv::dispose_owner(headless_owner);
}

// A secure entry stays in the accessible tree holding only masks, and its
// record alone decides whether it is hidden, secure or shown again.
TEST_F(Controls, ASecureEntryStaysInTheTreeWithMasksAndIsHiddenOnlyByItsRecord) {
    // The traits are built afresh for each call, so that between two calls nothing but the secure
    // flag differs.
    const auto secure = [](NodeId field, bool on) {
        kuv::TextInputTraits traits{.max_length = std::nullopt};
        traits.secure = on;
        kuv::with_tree([&](kuv::Tree& t) { t.set_secure(field, kuv::AnyValue::make<kuv::TextInputTraits>(traits)); });
    };
    // Two fields with the same text, of which only the second has a record that hides it. Any
    // difference in the hidden state after a switch must therefore come from that record.
    const NodeId field = node("kuv.text_field", kuv::TextFieldProps{"hunter2", "", true});
    const NodeId kept_hidden = node("kuv.text_field", kuv::TextFieldProps{"hunter2", "", true});
    Accessibility hidden;
    hidden.hidden = true;
    kuv::with_tree([&](kuv::Tree& t) { t.set_accessibility(kept_hidden, hidden); });
    show();
    EXPECT_FALSE(is_hidden(widget_of(field)));
    for (const NodeId each : {field, kept_hidden}) secure(each, true);
    // The widget is looked up again after each switch, because a field that changes between secure
    // and plain may get a new widget and a kept pointer would then be stale.
    EXPECT_FALSE(is_hidden(widget_of(field))) << "found and named as the secure field it is";
    EXPECT_STRNE(gtk_editable_get_text(GTK_EDITABLE(widget_of(field))), "hunter2") << "the entry holds masks only";
    EXPECT_TRUE(is_hidden(widget_of(kept_hidden)));
    // Switching back must not clear the hidden state that came from the record, nor leave one
    // behind on the field that had none.
    for (const NodeId each : {field, kept_hidden}) secure(each, false);
    EXPECT_FALSE(is_hidden(widget_of(field))) << "shown again, the text is the entry's to speak";
    EXPECT_TRUE(is_hidden(widget_of(kept_hidden))) << "its record still hides it";
}

// A field that turns secure while it is shown is built anew as a password
// entry, the class a screen reader announces as one, where the entry stood:
// named, identified and described as before, holding masks for what was
// typed, with the keyboard still in it. Shown again, it is an entry with
// the text in the clear. A tweak made to the widget before is said lost.
TEST_F(Controls, AFieldTurningSecureIsBuiltAnewAsAPasswordEntryInItsPlace) {
    // The field reads both signals, so the test switches it and checks its text from outside, as a
    // program would, without calling the tree's secure setter itself.
    auto secure = kuv::create_signal(owner, false);
    auto password = kuv::create_signal(owner, std::string("hunter2"));
    auto field = kuv::TextField::of(password).secure([secure] { return secure.get(); }) | kuv::id("password") |
                 kuv::accessibility_label("App password");
    // The labels on either side mark the field's place: a rebuilt widget added at the end of the
    // column would lose "After" as its next sibling.
    mount(kuv::column(kuv::group(kuv::label("Before"), std::move(field), kuv::label("After")), 8));
    show();
    // The field sits inside a group in a column, so its node is found by the id it was given.
    const NodeId node = *kuv::with_tree([](kuv::Tree& t) { return t.find_by_element_id("password"); });
    GtkWidget* entry = widget_of(node);
    ASSERT_TRUE(GTK_IS_ENTRY(entry));
    // The parent is remembered before the switch, to be compared with the parent of each widget
    // built later.
    GtkWidget* holder = gtk_widget_get_parent(entry);
    kuv::with_tree([&](kuv::Tree& t) {
        t.set_tooltip(node, "Kept in the keyring");
        // Marks the widget as changed by hand, which is what makes the rebuild below report a lost
        // tweak.
        t.mark_tweaked(node);
    });
    gtk_widget_grab_focus(entry);
    // The type check is false for null as well, so a missing sibling gives an empty string and
    // fails the comparison without a crash.
    const auto shown_label = [](GtkWidget* widget) {
        return GTK_IS_LABEL(widget) ? std::string(gtk_label_get_text(GTK_LABEL(widget))) : std::string();
    };
    const auto in_place = [&](GtkWidget* widget) {
        return gtk_widget_get_parent(widget) == holder && shown_label(gtk_widget_get_prev_sibling(widget)) == "Before" &&
               shown_label(gtk_widget_get_next_sibling(widget)) == "After";
    };
    // The focus of a GTK entry rests on the text widget inside it, so a focused descendant counts
    // as typing in the field.
    const auto typing_in = [](GtkWidget* widget) {
        GtkWidget* focus = gtk_root_get_focus(gtk_widget_get_root(widget));
        return focus != nullptr && (focus == widget || gtk_widget_is_ancestor(focus, widget));
    };
    // A newly built widget has no width until it is laid out. A width above 100 shows that the
    // replacement took part in the layout as well as joining the column.
    const auto laid_out = [&](GtkWidget* widget) {
        kuv::with_tree([](kuv::Tree& t) { t.layout_if_needed(); });
        return kuv::gtk::testing::run_until([&] { return gtk_widget_get_width(widget) > 100; });
    };
    const auto node_text = [&] { return kuv::with_tree([&](kuv::Tree& t) { return t.node_text(node); }); };

    // Starts capturing just before the switch, so that warnings from mounting or showing the field
    // are not counted.
    const kuv::log::Capture warnings;
    secure.set(true);
    // The change of the signal reaches the field through effects, which are run here before the
    // new widget is looked up.
    kuv::drain_effects();
    GtkWidget* password_entry = widget_of(node);
    // GtkPasswordEntry is not derived from GtkEntry, so this check and the GTK_IS_ENTRY ones tell
    // the two apart.
    ASSERT_TRUE(GTK_IS_PASSWORD_ENTRY(password_entry));
    EXPECT_TRUE(in_place(password_entry));
    EXPECT_STREQ(gtk_widget_get_name(password_entry), "password");
    EXPECT_TRUE(has_text(password_entry, GTK_ACCESSIBLE_PROPERTY_LABEL, "App password"));
    EXPECT_STREQ(gtk_widget_get_tooltip_text(password_entry), "Kept in the keyring");
    EXPECT_FALSE(is_hidden(password_entry)) << "found as the secure field it is";
    // "hunter2" has seven characters, hence seven masks; the text itself stays with the node, as
    // the next check shows.
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(password_entry)), "\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF")
        << "one mask for each character typed";
    EXPECT_EQ(node_text(), "hunter2");
    EXPECT_TRUE(typing_in(password_entry));
    EXPECT_TRUE(laid_out(password_entry));
    // The whole list is compared, so a second warning would fail the test just as a missing one
    // would.
    EXPECT_EQ(warnings.messages("kuv_core::tree"),
              std::vector<std::string>{"a text field's `.secure()` rebuilt this widget as a different native class, "
                                       "discarding an earlier tweak's changes (docs/tweaks.md)."});

    secure.set(false);
    kuv::drain_effects();
    // Looked up once more, since the password entry is replaced in turn by a plain one.
    GtkWidget* shown_again = widget_of(node);
    ASSERT_TRUE(GTK_IS_ENTRY(shown_again));
    EXPECT_TRUE(in_place(shown_again));
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(shown_again)), "hunter2");
    EXPECT_TRUE(typing_in(shown_again));
    EXPECT_TRUE(laid_out(shown_again));
    // The widgets were filled with masks and then with text while being rebuilt. Had either been
    // taken for typing, it would have been written back and the signal could now hold masks.
    EXPECT_EQ(password.get_untracked(), "hunter2") << "rebuilding the field is not the user's edit";
}

// Every role a record can name, by its code, as GTK names it.
TEST_F(Controls, EveryRoleCodeReachesTheWidgetAsItsGtkRole) {
    const std::pair<std::uint8_t, GtkAccessibleRole> roles[] = {
        {Accessibility::role_button, GTK_ACCESSIBLE_ROLE_BUTTON},     {Accessibility::role_switch, GTK_ACCESSIBLE_ROLE_SWITCH},
        {Accessibility::role_slider, GTK_ACCESSIBLE_ROLE_SLIDER},     {Accessibility::role_text_box, GTK_ACCESSIBLE_ROLE_TEXT_BOX},
        {Accessibility::role_heading, GTK_ACCESSIBLE_ROLE_HEADING},   {Accessibility::role_image, GTK_ACCESSIBLE_ROLE_IMG},
        {Accessibility::role_meter, GTK_ACCESSIBLE_ROLE_METER},       {Accessibility::role_group, GTK_ACCESSIBLE_ROLE_GROUP},
        {Accessibility::role_tree, GTK_ACCESSIBLE_ROLE_TREE},         {Accessibility::role_tree_item, GTK_ACCESSIBLE_ROLE_TREE_ITEM},
        {Accessibility::role_tab, GTK_ACCESSIBLE_ROLE_TAB},           {Accessibility::role_tab_list, GTK_ACCESSIBLE_ROLE_TAB_LIST},
    };
    // Twelve pairs stand against a count of 13, which also includes the code for no role. A role
    // added to the record without a pair here stops the test at once.
    ASSERT_EQ(std::size(roles), Accessibility::role_count - 1U) << "a role without its case";
    // Filled in the order of the table, so that one index finds both the node and the role
    // expected of it.
    std::vector<NodeId> nodes;
    for (const auto& [code, role] : roles) {
        const NodeId node = mount(kuv::label("Inbox"));
        Accessibility record;
        record.role = code;
        kuv::with_tree([&](kuv::Tree& t) { t.set_accessibility(node, record); });
        nodes.push_back(node);
    }
    show();
    for (std::size_t at = 0; at < nodes.size(); ++at) {
        // The code is a byte, which a stream would print as a character, so it is turned into a
        // number for the trace.
        SCOPED_TRACE(static_cast<int>(roles[at].first));
        EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget_of(nodes[at]))), roles[at].second);
    }
}

// The role a node's record keeps after a record with a code that names no
// role, as the tree stores it.
std::uint8_t role_kept(kuv::Tree& tree, NodeId node) {
    // The valid code comes first, so that there is a role to keep. It is followed by the first
    // code past the end and by 255, the largest a byte can hold; if either were stored, the button
    // role would be gone.
    for (const std::uint8_t code : {Accessibility::role_button, Accessibility::role_count, std::uint8_t{255}}) {
        Accessibility record;
        record.role = code;
        record.role_detail = 2;
        tree.set_accessibility(node, record);
    }
    const auto kept = tree.accessibility(node);
    // A node without a record gives role_none, which differs from the button role the callers
    // expect and so fails them.
    return kept ? kept->role : Accessibility::role_none;
}

// A code past the roles would be announced as something the node is not:
// the node keeps the role it had, in its record on both trees and on its widget.
TEST_F(Controls, ACodeThatNamesNoRoleLeavesTheRoleAsItWasOnBothTrees) {
    const NodeId node = mount(kuv::label("Inbox"));
    EXPECT_EQ(kuv::with_tree([&](kuv::Tree& t) { return role_kept(t, node); }), Accessibility::role_button);
    show();
    EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget_of(node))), GTK_ACCESSIBLE_ROLE_BUTTON);

    // The same sequence runs on the headless tree, which has no widgets, so there only the record
    // is checked.
    kuv::testing::HeadlessTree headless;
    const NodeId window = headless.add_root_window(400, 300);
    const NodeId label = headless.create_node("kuv.label", kuv::AnyValue{}, nullptr, {}, kuv::NativeView::Own,
                                              kuv::MeasureBoundary::Passes, owner);
    headless.append_child(window, label);
    EXPECT_EQ(role_kept(headless, label), Accessibility::role_button);
}

} // namespace
