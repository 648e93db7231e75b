// What the tree keeps of its nodes for scripts and audits, asked as another
// program on the framework asks it, through the guarded access by the role
// it names; the GTK tree on real widgets and the headless tree answer alike.
#include "gtk_fixture.hpp"
#include "menu_test_support.hpp"

#include <kuv/core/tree_access.hpp>
#include <kuv/image/capture_tree.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/spec/input_props.hpp>
#include <kuv/spec/label_props.hpp>
#include <kuv/spec/node_transform.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/tree/install.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using kuv::NodeId;
using kuv::with_tree;

enum class Renderer { Gtk, Headless };

class TreeRecords : public kuv::gtk::testing::GtkTest, public ::testing::WithParamInterface<Renderer> {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        if (GetParam() == Renderer::Headless) {
            kuv::install_tree(std::make_unique<kuv::testing::HeadlessTree>());
            window = with_tree([](kuv::Tree& t) { return static_cast<kuv::testing::HeadlessTree&>(t).add_root_window(); });
            return;
        }
        host = g_object_ref_sink(gtk_fixed_new());
        auto native = std::make_unique<kuv::gtk::NativeTree>();
        kuv::gtk::NativeTree* tree = native.get();
        kuv::install_tree(std::move(native));
        window = with_tree([&](kuv::Tree&) { return tree->mount_root(host, 300, 200); });
    }
    void TearDown() override {
        kuv::install_tree(nullptr);
        if (host) g_object_unref(host);
    }

    NodeId add(std::string_view kind, const kuv::AnyValue& props = {}, NodeId parent = {},
               kuv::NativeView native = kuv::NativeView::Own) {
        return with_tree([&](kuv::Tree& tree) {
            const NodeId node =
                tree.create_node(kind, props, nullptr, {}, native, kuv::MeasureBoundary::Passes, kuv::root_owner());
            tree.append_child(parent == NodeId{} ? window : parent, node);
            return node;
        });
    }

    GtkWidget* host = nullptr;
    NodeId window;
};

// The declared names stay, sorted, once their nodes are gone; a menu's and
// a header bar's items add theirs.
TEST_P(TreeRecords, ElementIdsAreEveryDeclaredNameTheTreeWasGiven) {
    const NodeId second = add("kuv.button");
    const NodeId first = add("kuv.label");
    with_tree([&](kuv::NodeTree& nodes) {
        nodes.set_element_id(second, "b");
        nodes.set_element_id(first, "a:1");
        nodes.detach(second);
    });
    EXPECT_EQ(with_tree([](kuv::NodeTree& nodes) { return nodes.element_ids(); }), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(with_tree([](kuv::NodeTree& nodes) { return nodes.mounted_element_ids(); }),
              std::vector<std::string>{"a:1"});

    kuv::MenuItem pin = kuv::gtk::testing::menu_row("Pin", 95);
    pin.id = "row.pin:7";
    kuv::ToolbarInsert search;
    search.item.id = "Search";
    with_tree([&](kuv::MenuTree& menus) {
        menus.set_app_menu({pin});
        menus.pack_header_items(window, {search});
    });
    EXPECT_EQ(with_tree([](kuv::NodeTree& nodes) { return nodes.element_ids(); }),
              (std::vector<std::string>{"Search", "a", "b", "row.pin"}));
}

kuv::AnyValue moved(double x, double y) {
    return kuv::AnyValue::make<kuv::NodeTransform>(kuv::NodeTransform{.translation_x = x, .translation_y = y});
}

// Opacities multiply and translations add up over the widgets of the node
// and of the nodes above it; a node without a widget has no bounds and
// takes nothing from the widget it wraps.
TEST_P(TreeRecords, PresentationComposesTheWidgetsFromTheNodeUp) {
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
    const auto inner = shown(label);
    ASSERT_TRUE(inner && inner->opacity);
    EXPECT_NEAR(*inner->opacity, 0.25, 2.0 / 255) << "GTK keeps opacity in eight bits";
    EXPECT_EQ(inner->translation, (kuv::ev::Point{4, 6}));

    const auto wrapping = shown(wrapper);
    ASSERT_TRUE(wrapping && wrapping->opacity);
    EXPECT_NEAR(*wrapping->opacity, 0.5, 1.0 / 255);
    EXPECT_EQ(wrapping->translation, (kuv::ev::Point{0, 6}));
    EXPECT_FALSE(wrapping->frame) << "it owns no widget";
    EXPECT_FALSE(wrapping->background);

    EXPECT_FALSE(shown(NodeId{99, 7})) << "a stale node";
}

// The identified nodes with a widget, in the order their slots were taken;
// a wrapper's identifier is left out.
TEST_P(TreeRecords, SnapshotElementsReadsEachIdentifiedWidget) {
    const NodeId field = add("kuv.text_field", kuv::AnyValue::make<kuv::TextFieldProps>(kuv::TextFieldProps{}));
    const NodeId wrapper = add("kuv.layout", {}, {}, kuv::NativeView::Without);
    const NodeId label = add("kuv.label");
    with_tree([&](kuv::NodeTree& nodes) {
        nodes.apply_update(field, kuv::text_field_update::Contents{"Buy milk"}, kuv::Relayout::No);
        nodes.apply_update(label, kuv::label_update::Text{"Inbox"}, kuv::Relayout::No);
        nodes.set_element_id(label, "title");
        nodes.set_element_id(wrapper, "group");
        nodes.set_element_id(field, "quick_capture");
    });
    const auto records = with_tree([](kuv::CaptureTree& capture) { return capture.snapshot_elements(); });
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].element_id, "quick_capture");
    EXPECT_EQ(records[0].kind, "kuv.text_field");
    EXPECT_EQ(records[0].readout.text, "Buy milk");
    EXPECT_EQ(records[0].declared.identifier, "quick_capture");
    EXPECT_EQ(records[1].element_id, "title");
    EXPECT_EQ(records[1].readout.text, "Inbox");
}

INSTANTIATE_TEST_SUITE_P(BothTrees, TreeRecords, ::testing::Values(Renderer::Gtk, Renderer::Headless),
                         [](const auto& info) { return info.param == Renderer::Gtk ? "Gtk" : "Headless"; });

} // namespace
