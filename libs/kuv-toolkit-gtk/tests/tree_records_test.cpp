// What the tree keeps of its nodes for scripts and audits, asked as another
// program on the framework asks it, through the guarded access by the role
// it names; the GTK tree on real widgets and the headless tree answer alike.
#include "gtk_fixture.hpp"
#include "menu_test_support.hpp"

#include <kuv/core/input_tree.hpp>
#include <kuv/core/layout_tree.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/window_tree.hpp>
#include <kuv/image/capture_tree.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/spec/input_props.hpp>
#include <kuv/spec/button_props.hpp>
#include <kuv/spec/label_props.hpp>
#include <kuv/spec/node_transform.hpp>
#include <kuv/spec/picker_props.hpp>
#include <kuv/spec/progress_props.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/tree/install.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using kuv::NodeId;
using kuv::with_tree;

// Chooses the tree SetUp installs. Each TEST_P body runs once per value, so an expectation has to
// hold for real widgets and for the headless tree alike.
enum class Renderer { Gtk, Headless };

class TreeRecords : public kuv::gtk::testing::GtkTest, public ::testing::WithParamInterface<Renderer> {
protected:
    // Leaves a tree installed and `window` set to its root, which add() relies on. The headless
    // branch returns early, so `host` stays null there and TearDown has no widget to release.
    void SetUp() override {
        GtkTest::SetUp();
        if (GetParam() == Renderer::Headless) {
            kuv::install_tree(std::make_unique<kuv::testing::HeadlessTree>());
            // The downcast is unchecked. It holds because the line above has just installed a
            // HeadlessTree; with another tree installed it would be undefined behaviour.
            window = with_tree([](kuv::Tree& t) { return static_cast<kuv::testing::HeadlessTree&>(t).add_root_window(); });
            return;
        }
        // gtk_fixed_new() returns a floating reference. Sinking it makes the fixture an owner, so
        // the widget lives until the matching unref in TearDown, whatever the tree does with it.
        host = g_object_ref_sink(gtk_fixed_new());
        auto native = std::make_unique<kuv::gtk::NativeTree>();
        // Taken before the move, which leaves `native` null. mount_root is called on the concrete
        // type, and the pointer is good for as long as the installed tree lives.
        kuv::gtk::NativeTree* tree = native.get();
        kuv::install_tree(std::move(native));
        window = with_tree([&](kuv::Tree&) { return tree->mount_root(host, 300, 200); });
    }
    void TearDown() override {
        // The tree is uninstalled before the host's reference is given up, so the widget it was
        // mounted into is still there when the tree goes.
        kuv::install_tree(nullptr);
        if (host) g_object_unref(host);
    }

    // Creates a node and appends it at once, so callers get one that is already in the tree. With
    // NativeView::Without the node has no widget of its own, which several tests use for a wrapper
    // between two real widgets.
    NodeId add(std::string_view kind, const kuv::AnyValue& props = {}, NodeId parent = {},
               kuv::NativeView native = kuv::NativeView::Own) {
        return with_tree([&](kuv::Tree& tree) {
            const NodeId node =
                tree.create_node(kind, props, nullptr, {}, native, kuv::MeasureBoundary::Passes, kuv::root_owner());
            // A default NodeId stands for "no parent given" and puts the node straight under the
            // window.
            tree.append_child(parent == NodeId{} ? window : parent, node);
            return node;
        });
    }

    GtkWidget* host = nullptr;
    // Root of the installed tree, and the parent of every node added without one.
    NodeId window;
};

// The declared names stay, sorted, once their nodes are gone; a menu's and
// a header bar's items add theirs.
TEST_P(TreeRecords, ElementIdsAreEveryDeclaredNameTheTreeWasGiven) {
    // The button is created first and named first, yet its name is "b". The sorted result a, b
    // therefore can't come from creation order or naming order.
    const NodeId second = add("kuv.button");
    const NodeId first = add("kuv.label");
    with_tree([&](kuv::NodeTree& nodes) {
        nodes.set_element_id(second, "b");
        nodes.set_element_id(first, "a:1");
        // Detaching after naming separates the two lists: "b" stays among the declared names but
        // drops out of the mounted ones.
        nodes.detach(second);
    });
    // The declared list cuts a name at its colon, so "a:1" is listed as "a". The mounted list
    // below keeps the identifier whole.
    EXPECT_EQ(with_tree([](kuv::NodeTree& nodes) { return nodes.element_ids(); }), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(with_tree([](kuv::NodeTree& nodes) { return nodes.mounted_element_ids(); }),
              std::vector<std::string>{"a:1"});

    kuv::MenuItem pin = kuv::gtk::testing::menu_row("Pin", 95);
    // Has both a dot and a colon: the part from the colon on is dropped and the dot stays, which
    // gives "row.pin" below.
    pin.id = "row.pin:7";
    kuv::ToolbarInsert search;
    search.item.id = "Search";
    with_tree([&](kuv::MenuTree& menus) {
        menus.set_app_menu({pin});
        menus.pack_header_items(window, {search});
    });
    // Sorting goes by character code, so the capital in "Search" puts it ahead of "a". The names
    // from the nodes are still listed beside those of the menu and the header bar.
    EXPECT_EQ(with_tree([](kuv::NodeTree& nodes) { return nodes.element_ids(); }),
              (std::vector<std::string>{"Search", "a", "b", "row.pin"}));
}

// Packs a pure translation into the AnyValue that set_transform takes; the other fields of the
// transform keep their defaults.
kuv::AnyValue moved(double x, double y) {
    return kuv::AnyValue::make<kuv::NodeTransform>(kuv::NodeTransform{.translation_x = x, .translation_y = y});
}

// Opacities multiply and translations add up over the widgets of the node
// and of the nodes above it; a node without a widget has no bounds and
// takes nothing from the widget it wraps.
TEST_P(TreeRecords, PresentationComposesTheWidgetsFromTheNodeUp) {
    // Builds panel > wrapper > label, where the wrapper has no widget. What is set on the wrapper
    // has to show up on the label's widget instead.
    const NodeId panel = add("kuv.container");
    const NodeId wrapper = add("kuv.layout", {}, panel, kuv::NativeView::Without);
    const NodeId label = add("kuv.label", {}, wrapper);
    with_tree([&](kuv::NodeTree& nodes) {
        nodes.set_opacity(panel, 0.5);
        nodes.set_opacity(wrapper, 0.5);  // shown on the label's widget
        nodes.set_transform(panel, moved(0, 6));
        nodes.set_transform(label, moved(4, 0));
    });
    const auto shown = [](NodeId node) {
        return with_tree([&](kuv::CaptureTree& capture) { return capture.presentation_state(node); });
    };
    // The label gathers 0.5 from the panel and 0.5 through the wrapper, so 0.25, and moves (0, 6)
    // and (4, 0), so (4, 6). The tolerance of 2/255 leaves one eight-bit step for each factor.
    const auto inner = shown(label);
    ASSERT_TRUE(inner && inner->opacity);
    EXPECT_NEAR(*inner->opacity, 0.25, 2.0 / 255) << "GTK keeps opacity in eight bits";
    EXPECT_EQ(inner->translation, (kuv::ev::Point{4, 6}));

    // Asked about itself, the wrapper reports what lies above it: the panel's 0.5 and (0, 6). Its
    // own 0.5 sits on the label's widget and isn't counted, nor is the label's shift of 4.
    const auto wrapping = shown(wrapper);
    ASSERT_TRUE(wrapping && wrapping->opacity);
    EXPECT_NEAR(*wrapping->opacity, 0.5, 1.0 / 255);
    EXPECT_EQ(wrapping->translation, (kuv::ev::Point{0, 6}));
    EXPECT_FALSE(wrapping->frame) << "it owns no widget";
    EXPECT_FALSE(wrapping->background);

    // An id that names no live node yields an empty optional, so callers must test the result
    // before reading it.
    EXPECT_FALSE(shown(NodeId{99, 7})) << "a stale node";
}

// The identified nodes with a widget, in the order their slots were taken;
// a wrapper's identifier is left out.
TEST_P(TreeRecords, SnapshotElementsReadsEachIdentifiedWidget) {
    const NodeId field = add("kuv.text_field", kuv::AnyValue::make<kuv::TextFieldProps>(kuv::TextFieldProps{}));
    const NodeId wrapper = add("kuv.layout", {}, {}, kuv::NativeView::Without);
    const NodeId label = add("kuv.label");
    with_tree([&](kuv::NodeTree& nodes) {
        // The text arrives as an update after creation, so the readout below has to reflect the
        // node's current contents and not the props it was made with.
        nodes.apply_update(field, kuv::text_field_update::Contents{"Buy milk"}, kuv::Relayout::No);
        nodes.apply_update(label, kuv::label_update::Text{"Inbox"}, kuv::Relayout::No);
        // Names are given in the reverse of creation order. The field still comes first in the
        // records, because its node was created first.
        nodes.set_element_id(label, "title");
        nodes.set_element_id(wrapper, "group");
        nodes.set_element_id(field, "quick_capture");
    });
    const auto records = with_tree([](kuv::CaptureTree& capture) { return capture.snapshot_elements(); });
    // Three nodes have identifiers but the wrapper has no widget, which leaves two records. The
    // assertion stops the test before the indexing below could run out of range.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].element_id, "quick_capture");
    EXPECT_EQ(records[0].kind, "kuv.text_field");
    EXPECT_EQ(records[0].readout.text, "Buy milk");
    EXPECT_EQ(records[0].declared.identifier, "quick_capture");
    EXPECT_EQ(records[1].element_id, "title");
    EXPECT_EQ(records[1].readout.text, "Inbox");
}

// Reads the record through the guarded access. The result is empty for a stale node, so tests that
// use -> on it directly must pass a live one.
std::optional<kuv::AuditState> audit_state(NodeId node) {
    return with_tree([&](kuv::CaptureTree& capture) { return capture.accessibility_state(node); });
}

// Applies an update as a piece would, with no relayout asked for: the tests read the record, which
// doesn't depend on layout.
void send(NodeId node, const kuv::BuiltinUpdate& update) {
    with_tree([&](kuv::NodeTree& nodes) { nodes.apply_update(node, update, kuv::Relayout::No); });
}

// What a node records from the props it was made with and the changes its
// piece sent or the user's input reported, each kind as its piece sets it.
TEST_P(TreeRecords, AccessibilityStateIsWhatThePiecesAndTheUserSet) {
    // The two fonts differ in face and in slant, so the row that replaces one with the other can't
    // pass on the old value.
    const kuv::LabelFont heading{.face = kuv::TextFont::named(2), .italic = true};
    const kuv::LabelFont larger{.face = kuv::TextFont::sized(20)};
    const std::vector<std::string> priorities{"Now", "Soon", "Later"};
    // One row makes a node from `props`, runs `change` on it and compares the whole record with
    // `expected`. Fields a row leaves out take AuditState's defaults, so it also checks that
    // nothing else was recorded.
    struct Case {
        const char* what;
        const char* kind;
        kuv::AnyValue props;
        std::function<void(NodeId)> change;
        kuv::AuditState expected;
    };
    // In the first picker row index 1 of Low, High survives the new options Now, Soon, Later, so
    // the text becomes "Soon". Clearing the selection sets value and index to -1 but leaves that
    // text. A progress without a value is recorded as `checked`, and giving it 0.25 takes that
    // back.
    const Case cases[] = {
        {"a label keeps its text and the font of its text style", "kuv.label",
         kuv::AnyValue::make<kuv::LabelProps>(kuv::LabelProps{.font = heading, .text = "Inbox"}), [](NodeId) {},
         {.font = heading, .text = "Inbox"}},
        {"a label's font follows its update", "kuv.label",
         kuv::AnyValue::make<kuv::LabelProps>(kuv::LabelProps{.font = heading, .text = "Inbox"}),
         [&](NodeId node) {
             // Font and text are separate updates. Each must replace its own field and leave the
             // other as it was.
             send(node, kuv::label_update::Font{larger});
             send(node, kuv::label_update::Text{"Archive"});
         },
         {.font = larger, .text = "Archive"}},
        {"a toggle keeps its piece's state and its own disabled flag", "kuv.toggle",
         kuv::AnyValue::make<kuv::ToggleProps>(kuv::ToggleProps{.value = false, .enabled = false}),
         [](NodeId node) { send(node, kuv::toggle_update::Checked{true}); }, {.checked = true, .enabled = false}},
        {"a picker shows the option at its choice as its text", "kuv.picker",
         kuv::AnyValue::make<kuv::PickerProps>(kuv::PickerProps{.labels = {"Low", "High"}, .selected = 1}),
         [&](NodeId node) { send(node, kuv::picker_update::Options{priorities}); },
         {.text = "Soon", .options = priorities, .value = 1, .selected_index = 1}},
        {"a picker's new choice is its selected index and its value", "kuv.picker",
         kuv::AnyValue::make<kuv::PickerProps>(kuv::PickerProps{.labels = priorities}),
         [](NodeId node) { send(node, kuv::picker_update::Select{2}); },
         {.text = "Later", .options = priorities, .value = 2, .selected_index = 2}},
        {"a picker's selection cleared is -1", "kuv.picker",
         kuv::AnyValue::make<kuv::PickerProps>(kuv::PickerProps{.labels = priorities, .selected = 1}),
         [](NodeId node) { with_tree([&](kuv::InputTree& input) { input.set_selected_index(node, std::nullopt); }); },
         {.text = "Soon", .options = priorities, .value = -1, .selected_index = -1}},
        {"a text field keeps the text it was made with and its own disabled flag", "kuv.text_field",
         kuv::AnyValue::make<kuv::TextFieldProps>(kuv::TextFieldProps{.text = "Buy milk", .enabled = false}),
         [](NodeId) {}, {.text = "Buy milk", .enabled = false}},
        {"a text field keeps what the user entered", "kuv.text_field",
         kuv::AnyValue::make<kuv::TextFieldProps>(kuv::TextFieldProps{.text = "Buy milk", .enabled = false}),
         [](NodeId node) { with_tree([&](kuv::InputTree& input) { input.set_input_value(node, "Buy bread", 0); }); },
         {.text = "Buy bread", .enabled = false}},
        {"a button keeps its title, its toggled state and its enabled update", "kuv.button",
         kuv::AnyValue::make<kuv::ButtonProps>(kuv::ButtonProps{.title = "Pin", .toggled = true}),
         [](NodeId node) { send(node, kuv::button_update::Enabled{false}); },
         {.text = "Pin", .checked = true, .enabled = false}},
        {"a progress without a value counts as indeterminate", "kuv.progress",
         kuv::AnyValue::make<kuv::ProgressProps>(kuv::ProgressProps{}), [](NodeId) {}, {.checked = true}},
        {"a progress given a value records it", "kuv.progress",
         kuv::AnyValue::make<kuv::ProgressProps>(kuv::ProgressProps{}),
         [](NodeId node) { send(node, kuv::progress_update::Fraction{0.25}); }, {.value = 0.25}},
    };
    for (const Case& c : cases) {
        const NodeId node = add(c.kind, c.props);
        c.change(node);
        // Compares an optional with a plain state, so a missing record fails the row as well.
        // Nodes of earlier rows stay in the tree, and each row reads its own.
        EXPECT_EQ(audit_state(node), c.expected) << c.what;
    }
}

// The tree's own switches: a disabled ancestor disables what it holds in
// the record, focus and tooltips land where the toolkit reports them, and a
// stale node has no record.
TEST_P(TreeRecords, AccessibilityStateFollowsTheTreesSwitches) {
    // The toggle sits under the panel with a widgetless wrapper between them, while the field
    // hangs directly under the window, outside the panel.
    const NodeId panel = add("kuv.container");
    const NodeId wrapper = add("kuv.layout", {}, panel, kuv::NativeView::Without);
    const NodeId toggle = add("kuv.toggle", kuv::AnyValue::make<kuv::ToggleProps>(kuv::ToggleProps{.value = true}), wrapper);
    const NodeId field = add("kuv.text_field", kuv::AnyValue::make<kuv::TextFieldProps>(kuv::TextFieldProps{}));
    // The switch is set on the panel alone. The toggle's record combines its own flag with those
    // above it, so enabling the panel again is enough to bring it back.
    with_tree([&](kuv::InputTree& input) { input.set_enabled(panel, false); });
    EXPECT_FALSE(audit_state(toggle)->enabled) << "under a disabled panel";
    EXPECT_TRUE(audit_state(toggle)->checked);
    with_tree([&](kuv::InputTree& input) { input.set_enabled(panel, true); });
    EXPECT_TRUE(audit_state(toggle)->enabled);

    // Reading the toggle as well shows that focus is recorded for the one node and doesn't spread
    // to others.
    with_tree([&](kuv::InputTree& input) { input.set_focus_state(field, true); });
    EXPECT_TRUE(audit_state(field)->focused);
    EXPECT_FALSE(audit_state(toggle)->focused);

    // The wrapper has no widget to show a tooltip, so the text is recorded for the toggle below it
    // and the wrapper's own record stays without one.
    with_tree([&](kuv::NodeTree& nodes) { nodes.set_tooltip(wrapper, "Notify me"); });
    EXPECT_EQ(audit_state(toggle)->tooltip, "Notify me") << "kept by the node whose widget shows it";
    EXPECT_FALSE(audit_state(wrapper)->tooltip);
    // Set on the toggle itself this time. It writes to the same place, so the text that came
    // through the wrapper is gone afterwards.
    with_tree([&](kuv::NodeTree& nodes) { nodes.set_tooltip(toggle, ""); });
    EXPECT_FALSE(audit_state(toggle)->tooltip);

    EXPECT_FALSE(audit_state(NodeId{99, 7})) << "a stale node";
}

// A size is noted in a window's own entry: a node no entry lists keeps the
// frame its parent gives it, and a window listed again keeps its size.
TEST_P(TreeRecords, WindowSizesAreNotedOnlyForListedWindowsAndAWindowIsListedOnce) {
    const NodeId page = add("kuv.container", {}, {}, kuv::NativeView::Without);
    const auto frame_of = [](NodeId node) { return with_tree([&](kuv::LayoutTree& layout) { return layout.frame(node); }); };
    // Kept for the comparison at the end. The assertion matters there, since two empty optionals
    // would compare equal and hide a missing frame.
    const auto main_frame = frame_of(window);
    ASSERT_TRUE(main_frame);

    // The page isn't listed yet, so the size has no entry to go to and is dropped; the page still
    // has no frame.
    with_tree([&](kuv::WindowTree& windows) { windows.note_window_size(page, 200, 100); });
    EXPECT_EQ(frame_of(page), std::nullopt) << "not a window";

    with_tree([&](kuv::WindowTree& windows) {
        // Once listed, the same note takes effect and replaces the 0 by 0 the window was added
        // with.
        windows.add_window(page, 0, 0);
        windows.note_window_size(page, 200, 100);
    });
    EXPECT_EQ(frame_of(page), (kuv::Rect{0, 0, 200, 100}));
    with_tree([&](kuv::WindowTree& windows) {
        // Both are listed already, so 500 by 400 must be ignored for the page and for the main
        // window alike.
        windows.add_window(page, 500, 400);
        windows.add_window(window, 500, 400);
    });
    EXPECT_EQ(frame_of(page), (kuv::Rect{0, 0, 200, 100}));
    EXPECT_EQ(frame_of(window), main_frame);

    // A window without a widget of its own has no toolkit window to resize,
    // and takes the size all the same.
    with_tree([&](kuv::WindowTree& windows) { windows.resize_window(page, 300, 150); });
    EXPECT_EQ(frame_of(page), (kuv::Rect{0, 0, 300, 150}));
}

// The lambda supplies the suffix of each test's name. It calls every value but Gtk "Headless", so
// a third renderer needs a name of its own: GoogleTest refuses duplicates.
INSTANTIATE_TEST_SUITE_P(BothTrees, TreeRecords, ::testing::Values(Renderer::Gtk, Renderer::Headless),
                         [](const auto& info) { return info.param == Renderer::Gtk ? "Gtk" : "Headless"; });

} // namespace
