// Kinds the tree does not build itself come from the renderer registry;
// capability levels come from the toolkit's table.
#include "native_tree_fixture.hpp"

#include <kuv/base/log.hpp>
#include <kuv/testing/scoped_env.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <string>
#include <vector>

namespace {

using kuv::NodeId;
using kuv::gtk::RendererEntry;
using kuv::gtk::RendererRegistry;
using kuv::gtk::testing::NativeTreeTest;

// Registers small renderer entries and checks how a tree uses them. An entry joins a kind's name
// to functions that create, update, measure and tear down its widget. A registry is made from
// functions returning entries, and a tree takes it over when constructed. Teardown reports through
// this list, which outlives a single test and so must be cleared before it is compared.
std::vector<std::string> g_torn_down;

// A stepper drawn as a spin button of a fixed size.
RendererEntry stepper() {
    return {"kuv.piece.stepper",
            [](const kuv::AnyValue& props, std::uint64_t) {
                GtkWidget* spin = gtk_spin_button_new_with_range(0, 10, 1);
                // Props may hold any type or nothing; without a double the button stays at 0, the
                // low end of its range.
                if (const auto* start = props.get<double>()) gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), *start);
                return spin;
            },
            [](GtkWidget* widget, const kuv::AnyValue& props) {
                if (const auto* value = props.get<double>()) gtk_spin_button_set_value(GTK_SPIN_BUTTON(widget), *value);
            },
            [](GtkWidget*, kuv::Proposal) { return kuv::Size{120, 34}; },
            [](GtkWidget*) { g_torn_down.push_back("kuv.piece.stepper"); }};
}

// The same kind again, as a later registration would bring it.
RendererEntry plain_stepper() {
    // Measure and teardown are null here, which is how a test tells this entry from stepper().
    return {"kuv.piece.stepper", [](const kuv::AnyValue&, std::uint64_t) { return gtk_label_new("0"); },
            [](GtkWidget*, const kuv::AnyValue&) {}, nullptr, nullptr};
}

// A second kind next to the stepper, with neither measure nor teardown, since an entry may leave
// both out.
RendererEntry search_field() {
    return {"kuv.piece.searchfield", [](const kuv::AnyValue&, std::uint64_t) { return gtk_search_entry_new(); },
            [](GtkWidget*, const kuv::AnyValue&) {}, nullptr, nullptr};
}

class RegistryTree : public NativeTreeTest {
protected:
    void use(RendererRegistry registry) {
        // The old tree must be gone before a new one mounts on the same host. Node ids from before
        // this call belong to the old tree, so root is set anew.
        tree.reset();
        tree = std::make_unique<kuv::gtk::NativeTree>(std::move(registry));
        root = tree->mount_root(host, 320, 200);
    }
    NodeId with_props(const char* kind, kuv::AnyValue props) {
        // No layout delegate is given, so a node's size comes from its renderer.
        return tree->create_node(kind, props, nullptr, {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, owner);
    }
};

TEST_F(RegistryTree, ARegisteredKindIsCreatedMeasuredAndTornDownByItsEntry) {
    use(RendererRegistry({&stepper, &search_field}));
    const NodeId count = with_props("kuv.piece.stepper", kuv::AnyValue::make<double>(4.0));
    GtkWidget* spin = widget_of(count);
    ASSERT_TRUE(GTK_IS_SPIN_BUTTON(spin));
    EXPECT_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(spin)), 4.0);
    EXPECT_TRUE(GTK_IS_SEARCH_ENTRY(widget_of(with_props("kuv.piece.searchfield", {}))));

    tree->append_child(root, count);
    tree->layout_if_needed();
    // The size is the one the entry's measure returns, although the root offers 320 × 200.
    EXPECT_EQ(tree->frame(count), (kuv::Rect{0, 0, 120, 34}));

    g_torn_down.clear();
    kuv::gtk::WeakRef<GtkWidget> alive(spin);
    tree->set_children(root, {});
    // Taking the node out of the root only detaches it; it belongs to the owner, and disposing
    // that ends it. The fixture is given a new owner at once, so that it does not keep a disposed
    // one.
    kuv::dispose_owner(owner);
    owner = kuv::create_owner();
    tree->layout_if_needed();
    EXPECT_EQ(g_torn_down, std::vector<std::string>{"kuv.piece.stepper"});
    EXPECT_FALSE(alive.get());
}

TEST_F(RegistryTree, LookupsAreExactAndAnEmptyRegistryGivesPlaceholders) {
    use(RendererRegistry({&stepper}));
    // A kind without an entry gets a label as its placeholder, where the stepper would have been a
    // spin button.
    EXPECT_TRUE(GTK_IS_LABEL(widget_of(with_props("kuv.piece.Stepper", {})))) << "letter case counts";
    use(RendererRegistry{});
    EXPECT_TRUE(GTK_IS_LABEL(widget_of(with_props("kuv.piece.stepper", {}))));
}

TEST(RendererRegistry, ALaterEntryForAKindWinsWithOneWarning) {
    // Warnings must pass the threshold, or the capture would stay empty.
    kuv::log::set_threshold(kuv::log::Level::Warn);
    kuv::log::Capture capture;
    const RendererRegistry registry({&stepper, &search_field, &plain_stepper});
    // Three entries for two kinds: the second stepper replaces the first instead of adding to the
    // count.
    EXPECT_EQ(registry.size(), 2u);
    // Only plain_stepper() has a null measure among the two stepper entries, so this proves that
    // the later one won.
    EXPECT_EQ(registry.find("kuv.piece.stepper")->measure, nullptr);
    EXPECT_EQ(capture.messages("kuv_spec"),
              std::vector<std::string>{"duplicate renderer for piece kind kuv.piece.stepper — later registration wins"});
}

TEST_F(NativeTreeTest, CapabilityLevelsFollowTheToolkitsTable) {
    struct Level {
        std::uint16_t code;
        kuv::SupportLevel level;
    };
    const std::vector<Level> levels{
        {90, kuv::SupportLevel::Partial},      // ListSections
        {55, kuv::SupportLevel::Unsupported},  // AppBadgeText
        {33, kuv::SupportLevel::Native},       // Snapshot
        {57, kuv::SupportLevel::Native},       // Toolbar
        {36, kuv::SupportLevel::Unsupported},  // NavTabsAdaptive
        {104, kuv::SupportLevel::Unsupported}, // not a capability
    };
    for (const Level& expected : levels) {
        SCOPED_TRACE(expected.code);
        // The cast from a plain number also lets the table ask for a code outside the enum, such
        // as 104.
        EXPECT_EQ(tree->capability(static_cast<kuv::Cap>(expected.code)), expected.level);
    }
    // GTK 4.8 has no announcements.
    const bool announces = gtk_get_minor_version() >= 14;
    // The level depends on the GTK library loaded at run time, so the expectation is taken from
    // its version and not fixed in the table above.
    EXPECT_EQ(tree->capability(static_cast<kuv::Cap>(64)),
              announces ? kuv::SupportLevel::Native : kuv::SupportLevel::Unsupported);
    // No session bus: no status item.
    kuv::testing::ScopedEnv no_bus{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}};
    // The address names a socket that does not exist, so connecting to the bus fails whatever
    // session the test runs in.
    EXPECT_EQ(tree->capability(static_cast<kuv::Cap>(85)), kuv::SupportLevel::Unsupported);
}

} // namespace
