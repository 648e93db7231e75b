// Widget stores beside real widgets: what the renderer tears down, and what
// GTK finalises on its own, leaves every store; the renderer's own record
// starts empty on each thread and forgets a widget ahead of later stores.
#include "lib/toolkit_state.hpp"
#include "native_tree_fixture.hpp"

#include <kuv/base/log.hpp>
#include <kuv/spec/widget_store.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using kuv::WidgetStore;
using kuv::gtk::GObjectPtr;
using kuv::gtk::testing::NativeTreeTest;

using WidgetStores = NativeTreeTest;

// The extra reference taken below keeps the label from being finalised, so its entries can leave
// the stores only through the tree's teardown. One store has a release callback and the other has
// none, which covers both kinds.
TEST_F(WidgetStores, ATornDownNodesWidgetLeavesEveryStoreThoughItLivesOn) {
    std::vector<std::string> released;
    WidgetStore<std::string> styles([&](std::string style) { released.push_back(style); });
    WidgetStore<int> marks;
    const kuv::Owner row_owner = kuv::create_owner();
    const auto owned = [&](const char* kind) {
        return tree->create_node(kind, kuv::AnyValue{}, std::make_shared<kuv::IntrinsicDelegate>(), {},
                                 kuv::NativeView::Own, kuv::MeasureBoundary::Passes, row_owner);
    };
    const kuv::NodeId row = owned("kuv.container");
    const kuv::NodeId label = owned("kuv.label");
    tree->append_child(root, row);
    tree->append_child(row, label);
    GtkWidget* widget = widget_of(label);
    // Held here, so the widget outlives its node.
    const auto kept = GObjectPtr<GtkWidget>::share(widget);
    styles.insert(widget, "title");
    marks.insert(widget, 1);

    // Detaching the row and disposing the owner that both nodes were created under takes the label
    // out along with the row. The tree is asked about the label only after the layout call that
    // follows.
    tree->detach(row);
    kuv::dispose_owner(row_owner);
    tree->layout_if_needed();
    ASSERT_FALSE(tree->contains(label));
    EXPECT_FALSE(styles.contains(widget));
    EXPECT_FALSE(marks.contains(widget));
    // Comparing the whole list also catches a second release of the same entry, which would show
    // as two "title" strings.
    EXPECT_EQ(released, std::vector<std::string>{"title"});
    // A widget made later at the address finds nothing.
    EXPECT_EQ(marks.get(widget), std::nullopt);
}

// No node stands behind these buttons, so the stores have to learn of their end from GTK itself.
// The failing store is created between the other two, so a throw that stopped the remaining stores
// would leave an entry behind in one of them.
TEST_F(WidgetStores, AWidgetGtkFinalisesLeavesEveryStoreAndAFailingHandlerIsContained) {
    kuv::log::Capture capture;
    std::vector<std::string> released;
    WidgetStore<std::string> styles([&](std::string style) { released.push_back(style); });
    WidgetStore<int> failing([](int) { throw std::runtime_error("release failed"); });
    WidgetStore<int> marks;
    // A box with a button in it: destroying the box's last reference takes
    // the button with it, with no tree in between.
    GtkWidget* box = g_object_ref_sink(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0));
    GtkWidget* save = gtk_button_new();
    gtk_box_append(GTK_BOX(box), save);
    // This button has a reference of its own and no parent, so its entry must survive the end of
    // the box and of the button inside it.
    GtkWidget* cancel = g_object_ref_sink(gtk_button_new());
    styles.insert(save, "suggested");
    failing.insert(save, 1);
    marks.insert(save, 2);
    styles.insert(cancel, "flat");

    // From here on `save` points at a finalised widget. It serves below purely as a key to look up
    // and must not be passed to GTK.
    g_object_unref(box);
    EXPECT_EQ(released, std::vector<std::string>{"suggested"});
    EXPECT_FALSE(failing.contains(save));
    EXPECT_FALSE(marks.contains(save));
    EXPECT_EQ(styles.get(cancel), "flat");
    // The release callback throws while GTK's C code is finalising the button, and an exception
    // must not unwind through C frames. It therefore ends as one logged message.
    EXPECT_EQ(capture.messages("kuv_process::ffi_guard"),
              std::vector<std::string>{"panic contained at an FFI boundary: release failed"});

    g_object_unref(cancel);
    EXPECT_EQ(released, (std::vector<std::string>{"suggested", "flat"}));
}

TEST(RendererState, EachThreadsRecordIsMadeEmptyAtItsFirstUse) {
    // No widget is touched: GTK belongs to the main thread.
    std::thread([] {
        auto& state = kuv::gtk::detail::toolkit_state();
        EXPECT_EQ(*state.event_sink.borrow(), nullptr);
        EXPECT_FALSE(state.active_window.borrow()->get());
        EXPECT_FALSE(state.row_drag.borrow()->has_value());
        EXPECT_TRUE(state.shown_covers.borrow()->empty());
        EXPECT_TRUE(state.outlines.borrow()->empty());
        EXPECT_TRUE(state.decoded_images.borrow()->empty());
        EXPECT_TRUE(state.dialog_responders.borrow()->empty());
        EXPECT_TRUE(state.dialog_nodes.borrow()->empty());
        EXPECT_FALSE(state.app_active);
        // Both tables add to one counter, so 0 proves the two of them empty.
        int entries = 0;
        state.labels.for_each([&](void*, const auto&) { ++entries; });
        state.cover_nodes.for_each([&](void*, const auto&) { ++entries; });
        EXPECT_EQ(entries, 0);
        EXPECT_EQ(&state, &kuv::gtk::detail::toolkit_state()) << "a second use made a second record";
    }).join();
}

TEST_F(WidgetStores, TheRecordsTablesForgetATornDownWidgetBeforeAStoreMadeAfterThem) {
    // Fetched before `later` is constructed, so the record's tables are the older stores.
    auto& state = kuv::gtk::detail::toolkit_state();
    const kuv::Owner owner = kuv::create_owner();
    const kuv::NodeId label = tree->create_node("kuv.label", kuv::AnyValue{}, std::make_shared<kuv::IntrinsicDelegate>(),
                                                {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, owner);
    tree->append_child(root, label);
    GtkWidget* widget = widget_of(label);
    const auto kept = GObjectPtr<GtkWidget>::share(widget);
    state.cover_nodes.insert(widget, 7);
    state.list_item_positions.insert(widget, 3);
    state.child_kinds.insert(widget, 1);
    // Starts empty, so the comparison with three false values fails too if the release callback
    // never runs.
    std::vector<bool> held_at_release;
    // Looks at the three tables from inside the release, the moment at which an entry still held
    // by the record would be visible to the callback of a later store.
    WidgetStore<int> later([&](int) {
        held_at_release = {state.cover_nodes.contains(widget), state.list_item_positions.contains(widget),
                           state.child_kinds.contains(widget)};
    });
    later.insert(widget, 1);

    tree->detach(label);
    kuv::dispose_owner(owner);
    tree->layout_if_needed();
    ASSERT_FALSE(tree->contains(label));
    EXPECT_EQ(held_at_release, (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(later.contains(widget));
}

} // namespace
