// Every built-in kind gets its widget, and what the tree is told reaches it.
#include "native_tree_fixture.hpp"

#include <kuv/pieces/picker.hpp>
#include <kuv/pieces/spacing.hpp>
#include <kuv/pieces/text_area.hpp>
#include <kuv/pieces/updates.hpp>
#include <kuv/spec/placeholder.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using kuv::NodeId;
using kuv::gtk::testing::NativeTreeTest;

// Checks kind by kind that nodes of the native tree get the expected GTK widget, and that what is
// sent through the tree can be read back from that widget. `built_in_kinds` is the shared table:
// one test walks it directly, and the update test combines it with the setters common to all kinds
// and takes creation props from it through `props_for`. Two tests also install an event sink, to
// tell changes made through the tree from changes made on the widget; they clear it at their end.
struct KindCase {
    const char* kind;
    GType (*type)();
    kuv::AnyValue props{};
};

// Holds the type getters, not their results: a GTK type is registered when its getter is called,
// and this table is built before any test has started GTK. The text area is listed as an overlay
// because that is its outermost widget, with the text view further inside.
const std::vector<KindCase> built_in_kinds{
    {"kuv.container", gtk_fixed_get_type},       {"kuv.label", gtk_label_get_type},
    {"kuv.button", gtk_button_get_type},         {"kuv.toggle", gtk_switch_get_type},
    {"kuv.slider", gtk_scale_get_type},          {"kuv.text_field", gtk_entry_get_type},
    {"kuv.text_area", gtk_overlay_get_type, kuv::AnyValue::make<kuv::TextAreaProps>()},
    {"kuv.picker", gtk_drop_down_get_type, kuv::AnyValue::make<kuv::PickerProps>()},
    {"kuv.divider", gtk_separator_get_type},     {"kuv.scroll", gtk_scrolled_window_get_type},
    {"kuv.image", gtk_picture_get_type},         {"kuv.progress", gtk_progress_bar_get_type},
    {"kuv.canvas", gtk_drawing_area_get_type},
};

// Compares by contents, since one side is a `string_view`. A kind outside the table gets an empty
// `AnyValue`, the same as a listed kind without props.
kuv::AnyValue props_for(std::string_view kind) {
    for (const KindCase& known : built_in_kinds)
        if (known.kind == kind) return known.props;
    return {};
}

TEST_F(NativeTreeTest, EveryBuiltInKindCreatesItsWidget) {
    for (const KindCase& expected : built_in_kinds) {
        SCOPED_TRACE(expected.kind);
        const NodeId created = node(expected.kind, expected.props);
        GtkWidget* widget = widget_of(created);
        ASSERT_NE(widget, nullptr);
        // Accepts a subclass of the expected type as well as the type itself.
        EXPECT_TRUE(G_TYPE_CHECK_INSTANCE_TYPE(widget, expected.type()));
        // The mapping has to hold both ways, from node to widget and from the widget back to its
        // node.
        EXPECT_EQ(tree->node_of_widget(widget), created);
        EXPECT_EQ(tree->node_kind(created), expected.kind);
    }
}

bool recorded_as_placeholder(std::string_view kind) {
    const std::vector<std::string> kinds = kuv::placeholder::recorded_kinds();
    return std::ranges::find(kinds, kind) != kinds.end();
}

// Automation's check for placeholders reads the record, so what the window
// shows as one must be in it.
TEST_F(NativeTreeTest, AKindNobodyRendersGetsABracketedLabelAndIsRecorded) {
    GtkWidget* placeholder = widget_of(node("planner.unheard_of"));
    ASSERT_TRUE(GTK_IS_LABEL(placeholder));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(placeholder)), "⟨planner.unheard_of⟩");
    EXPECT_TRUE(gtk_widget_has_css_class(placeholder, "kuv-placeholder"));
    EXPECT_TRUE(recorded_as_placeholder("planner.unheard_of"));
}

TEST_F(NativeTreeTest, ADividerLiesAlongItsAxis) {
    struct Case {
        const char* name;
        kuv::AnyValue props;
        GtkOrientation orientation;
    };
    // The third case hands over an `int` where a `DividerAxis` belongs: it must end up horizontal
    // like the first, not fail.
    const std::vector<Case> cases{
        {"across", kuv::AnyValue::make<kuv::DividerAxis>(kuv::DividerAxis::Horizontal), GTK_ORIENTATION_HORIZONTAL},
        {"upright", kuv::AnyValue::make<kuv::DividerAxis>(kuv::DividerAxis::Vertical), GTK_ORIENTATION_VERTICAL},
        {"props of another type", kuv::AnyValue::make<int>(1), GTK_ORIENTATION_HORIZONTAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GtkWidget* line = widget_of(node("kuv.divider", c.props));
        ASSERT_TRUE(GTK_IS_SEPARATOR(line));
        EXPECT_EQ(gtk_orientable_get_orientation(GTK_ORIENTABLE(line)), c.orientation);
        // A widget that cannot be a target gets no pointer events, so the line does not catch
        // clicks.
        EXPECT_FALSE(gtk_widget_get_can_target(line));
    }
    EXPECT_TRUE(recorded_as_placeholder("kuv.divider"));
}

TEST_F(NativeTreeTest, ANodeWithoutANativeViewHasNoWidget) {
    // The node exists in the tree all the same; only its view is missing, which shows as an empty
    // optional here and as null from `widget_of`.
    EXPECT_FALSE(tree->native_view(node("kuv.container", false)).has_value());
}

// One update as the tree is told it, and how the widget must show it.
struct UpdateCase {
    const char* kind;
    // Only names the case in a failure's trace.
    const char* update;
    // Takes the tree and the node as arguments, because the cases are listed before their nodes
    // are made.
    std::function<void(kuv::Tree&, NodeId)> apply;
    std::function<bool(GtkWidget*)> shown;
};

TEST_F(NativeTreeTest, EveryUpdateOfAKindReachesItsWidget) {
    // The returned function keeps its own copy of the update, as the parameter is gone by the time
    // a case is applied.
    const auto send = [](kuv::BuiltinUpdate update) {
        return [update](kuv::Tree& tree, NodeId id) { tree.apply_update(id, update, kuv::Relayout::Yes); };
    };
    const std::vector<UpdateCase> cases{
        {"kuv.label", "text", send(kuv::label_update::Text{"Groceries"}),
         [](GtkWidget* w) { return std::string(gtk_label_get_text(GTK_LABEL(w))) == "Groceries"; }},
        {"kuv.button", "title", send(kuv::button_update::Title{"Save"}),
         [](GtkWidget* w) { return std::string(gtk_button_get_label(GTK_BUTTON(w))) == "Save"; }},
        {"kuv.text_field", "text", send(kuv::text_field_update::Contents{"milk"}),
         [](GtkWidget* w) { return std::string(gtk_editable_get_text(GTK_EDITABLE(w))) == "milk"; }},
        {"kuv.text_area", "text", send(kuv::text_area_update::Text{"two\nlines"}),
         [](GtkWidget* w) {
             // The text view sits two levels below the node's widget: overlay, scrolled window,
             // view.
             GtkWidget* view = gtk_scrolled_window_get_child(GTK_SCROLLED_WINDOW(gtk_overlay_get_child(GTK_OVERLAY(w))));
             GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
             GtkTextIter start, end;
             gtk_text_buffer_get_bounds(buffer, &start, &end);
             // GTK returns a newly allocated string here; `g_autofree` releases it after the
             // comparison has copied it.
             g_autofree char* shown = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
             return std::string(shown) == "two\nlines";
         }},
        {"kuv.toggle", "on", send(kuv::toggle_update::Checked{true}), [](GtkWidget* w) { return gtk_switch_get_active(GTK_SWITCH(w)) == TRUE; }},
        {"kuv.slider", "value", send(kuv::slider_update::Position{0.25}), [](GtkWidget* w) { return gtk_range_get_value(GTK_RANGE(w)) == 0.25; }},
        {"kuv.progress", "fraction", send(kuv::progress_update::Fraction{0.5}),
         [](GtkWidget* w) { return gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(w)) == 0.5; }},
    };
    // These setters belong to the tree and not to one kind, so each kind is paired with each of
    // them: 13 kinds and 7 changes give 91 cases.
    std::vector<UpdateCase> every_kind;
    for (const KindCase& kind : built_in_kinds) {
        every_kind.push_back({kind.kind, "enabled", [](kuv::Tree& t, NodeId id) { t.set_enabled(id, false); },
                              [](GtkWidget* w) { return !gtk_widget_get_sensitive(w); }});
        every_kind.push_back({kind.kind, "visible", [](kuv::Tree& t, NodeId id) { t.set_visible(id, false); },
                              [](GtkWidget* w) { return !gtk_widget_get_visible(w); }});
        // GTK keeps the opacity in steps of 1/255, so 0.5 comes back as 128/255, about 0.502.
        // Exact equality would fail; the margin of 0.01 covers the step.
        every_kind.push_back({kind.kind, "opacity", [](kuv::Tree& t, NodeId id) { t.set_opacity(id, 0.5); },
                              [](GtkWidget* w) { return std::abs(gtk_widget_get_opacity(w) - 0.5) < 0.01; }});
        every_kind.push_back({kind.kind, "tooltip", [](kuv::Tree& t, NodeId id) { t.set_tooltip(id, "Later"); },
                              [](GtkWidget* w) {
                                  // The tooltip is null when none is set, and a `std::string` must
                                  // not be built from null, so the pointer is tested first. The
                                  // cursor check below does the same.
                                  const char* tip = gtk_widget_get_tooltip_text(w);
                                  return tip && std::string(tip) == "Later";
                              }});
        every_kind.push_back({kind.kind, "cursor", [](kuv::Tree& t, NodeId id) { t.set_cursor(id, 1); },
                              [](GtkWidget* w) {
                                  GdkCursor* cursor = gtk_widget_get_cursor(w);
                                  return cursor && std::string(gdk_cursor_get_name(cursor)) == "pointer";
                              }});
        // Sets another cursor before going to 0. A widget that has no cursor of its own would pass
        // with 0 alone, even if 0 did nothing. Null means that GTK uses the parent's cursor.
        every_kind.push_back({kind.kind, "inherited cursor",
                              [](kuv::Tree& t, NodeId id) {
                                  t.set_cursor(id, 19);
                                  t.set_cursor(id, 0);
                              },
                              [](GtkWidget* w) { return gtk_widget_get_cursor(w) == nullptr; }});
        every_kind.push_back({kind.kind, "element id",
                              [](kuv::Tree& t, NodeId id) { t.set_element_id(id, "inbox.add"); },
                              [](GtkWidget* w) { return std::string(gtk_widget_get_name(w)) == "inbox.add"; }});
    }
    for (const UpdateCase& update : every_kind) {
        SCOPED_TRACE(std::string(update.kind) + " " + update.update);
        // Each case gets a new node, so a widget hidden or disabled by one case does not affect
        // the next.
        const NodeId id = node(update.kind, props_for(update.kind));
        update.apply(*tree, id);
        EXPECT_TRUE(update.shown(widget_of(id)));
    }
    for (const UpdateCase& update : cases) {
        SCOPED_TRACE(std::string(update.kind) + " " + update.update);
        // Reached through a wrapper without a widget as well.
        const NodeId wrapper = node("kuv.container", false);
        const NodeId id = node(update.kind, props_for(update.kind));
        tree->append_child(wrapper, id);
        update.apply(*tree, id);
        EXPECT_TRUE(update.shown(widget_of(id)));
        // Asked for its native host, a node without a widget answers with the child that has one.
        EXPECT_EQ(tree->native_host(wrapper), id);
    }
}

TEST_F(NativeTreeTest, ProgrammaticChangesDoNotComeBackAsEvents) {
    std::vector<kuv::Event> delivered;
    kuv::gtk::set_event_sink([&](std::uint64_t, kuv::Event event) { delivered.push_back(std::move(event)); });
    const NodeId field = node("kuv.text_field");
    const NodeId toggle = node("kuv.toggle");
    // Both updates go through the tree, and setting the widgets makes GTK emit its change signals.
    // Those signals must not reach the sink, or the program would hear its own change as input.
    tree->apply_update(field, kuv::text_field_update::Contents{"typed by the program"}, kuv::Relayout::Yes);
    tree->apply_update(toggle, kuv::toggle_update::Checked{true}, kuv::Relayout::Yes);
    EXPECT_TRUE(delivered.empty());

    // Goes to GTK directly, past the tree, so the toolkit cannot tell it from typing. It also
    // shows that the sink does hear this field, which gives the silence checked above its meaning.
    gtk_editable_set_text(GTK_EDITABLE(widget_of(field)), "typed by a person");
    // GTK replaces a text by deleting and inserting, each a change.
    ASSERT_FALSE(delivered.empty());
    // Only the last event is compared: the field already held text, so the deletion may be
    // reported before the insertion brings the final text.
    EXPECT_EQ(delivered.back(), kuv::Event(kuv::ev::TextChanged{"typed by a person"}));
    // The sink refers to the local `delivered`, so it has to be gone before the vector is.
    kuv::gtk::set_event_sink(nullptr);
}

TEST_F(NativeTreeTest, AToggleAndASliderShowTheirPiecesLaterValuesWithoutEchoingThem) {
    std::vector<kuv::Event> delivered;
    kuv::gtk::set_event_sink([&](std::uint64_t, kuv::Event event) { delivered.push_back(std::move(event)); });
    const NodeId toggle = node("kuv.toggle");
    const NodeId slider = node("kuv.slider");
    // Unlike the test above, these updates ask for no relayout; the value must still reach the
    // widget, and still in silence.
    tree->apply_update(toggle, kuv::toggle_update::Checked{true}, kuv::Relayout::No);
    tree->apply_update(slider, kuv::slider_update::Position{0.25}, kuv::Relayout::No);
    EXPECT_TRUE(gtk_switch_get_active(GTK_SWITCH(widget_of(toggle))));
    EXPECT_EQ(gtk_range_get_value(GTK_RANGE(widget_of(slider))), 0.25);
    EXPECT_TRUE(delivered.empty()) << "the program's own values are not the user's";

    // Here `Enabled` comes as an update of the kind itself, a different way in from the
    // `set_enabled` used by the table of updates. Both must end in the widget's sensitivity.
    tree->apply_update(toggle, kuv::toggle_update::Enabled{false}, kuv::Relayout::No);
    tree->apply_update(slider, kuv::slider_update::Enabled{false}, kuv::Relayout::No);
    EXPECT_FALSE(gtk_widget_get_sensitive(widget_of(toggle)));
    EXPECT_FALSE(gtk_widget_get_sensitive(widget_of(slider)));
    kuv::gtk::set_event_sink(nullptr);
}

} // namespace

TEST_F(NativeTreeTest, ANodesTextIsWhatItsWidgetShows) {
    const std::vector<std::pair<const char*, kuv::BuiltinUpdate>> cases{
        {"kuv.label", kuv::label_update::Text{"Buy milk"}},
        {"kuv.button", kuv::button_update::Title{"Buy milk"}},
        {"kuv.text_field", kuv::text_field_update::Contents{"Buy milk"}},
    };
    for (const auto& [kind, update] : cases) {
        SCOPED_TRACE(kind);
        const NodeId shown = node(kind);
        tree->apply_update(shown, update, kuv::Relayout::Yes);
        EXPECT_EQ(tree->node_text(shown), "Buy milk");
    }
    // No widget means no text at all: `nullopt`, which is not the same as an empty text.
    EXPECT_EQ(tree->node_text(node("kuv.container", false)), std::nullopt);
}

TEST_F(NativeTreeTest, ToggleVisibleFlipsTheWidgetAndAnswersTheNewState) {
    const NodeId label = node("kuv.label");
    GtkWidget* widget = widget_of(label);
    // Reads the widget's own flag, which does not depend on its parents, so the label need not be
    // attached or on screen. Starting from the value found, a visible label must answer false and
    // then true.
    const bool before = gtk_widget_get_visible(widget);
    EXPECT_EQ(tree->toggle_visible(label), !before);
    EXPECT_EQ(gtk_widget_get_visible(widget), !before);
    EXPECT_EQ(tree->toggle_visible(label), before);
    EXPECT_EQ(gtk_widget_get_visible(widget), before);
}
