// What the tree answers alike always, asked as another program on the
// framework asks it: through the guarded access, by the role it names. The
// GTK tree lends out no widget (it holds one for the moment of the call
// only), and the headless tree answers as it does.
#include "gtk_fixture.hpp"

#include <kuv/core/tree_access.hpp>
#include <kuv/list/list_tree.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/tree/install.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using kuv::NodeId;
using kuv::with_tree;

// A node with a widget, in the window whose root is `window`.
struct Mounted {
    NodeId window;
    NodeId button;
};

// One call on the tree together with the check of its answer. The name is more than a label: the
// headless test looks it up among the operations that tree recorded, so it must match the recorded
// text exactly.
struct Slot {
    const char* name;
    std::function<bool(const Mounted&)> answers_as_asked;
};

// The callback runs once, with no widget, and is let go afterwards.
bool calls_back_once_with_no_widget(const Mounted&) {
    // One entry is added per call, so comparing with a single `false` catches a callback that
    // never ran, one that ran twice and one that was given a widget.
    std::vector<bool> with_view;
    auto held = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = held;
    with_tree([&](kuv::NodeTree& nodes) {
        // The shared pointer is moved into the callback, which leaves the callback as its sole
        // owner. `watch` therefore expires only when the last copy of the callback is destroyed,
        // and a tree that stored it would fail the check.
        nodes.call_with_native(kuv::AnyValue{}, [&with_view, held = std::move(held)](std::optional<kuv::NativeHandle> view) {
            with_view.push_back(view.has_value());
        });
    });
    return with_view == std::vector<bool>{false} && watch.expired();
}

// Each entry picks the role it asks through by the parameter type of its lambda: `NodeTree`,
// `WindowTree` or `ListTree`. Calls that give nothing to compare return true, so for them the
// checks around the call in the two tests carry the weight.
std::vector<Slot> fixed_answers() {
    return {
        {"release_natives", [](const Mounted& m) {
             // The list mixes a node with a widget, a window root and a default-made id, so the
             // call has to cope with all three. The GTK test then still expects the button to have
             // its widget.
             with_tree([&](kuv::NodeTree& nodes) { nodes.release_natives({m.button, m.window, NodeId{}}); });
             return true;
         }},
        {"touch_native", [](const Mounted& m) { return with_tree([&](kuv::NodeTree& nodes) { return nodes.touch_native(m.button); }) == 0; }},
        {"none_handle", [](const Mounted&) { return !with_tree([](kuv::NodeTree& nodes) { return nodes.none_handle(); }); }},
        {"call_with_native", calls_back_once_with_no_widget},
        {"unsupported_query", [](const Mounted&) { return with_tree([](kuv::NodeTree& nodes) { return nodes.unsupported_query(); }) == 0; }},
        {"supports_feature", [](const Mounted&) { return with_tree([](kuv::NodeTree& nodes) { return nodes.supports_feature(); }); }},
        {"empty_list", [](const Mounted&) { return with_tree([](kuv::NodeTree& nodes) { return nodes.empty_list(); }).empty(); }},
        {"unsupported_query_2", [](const Mounted&) { return with_tree([](kuv::NodeTree& nodes) { return nodes.unsupported_query_2(); }) == 0; }},
        {"constant_128", [](const Mounted&) { return with_tree([](kuv::NodeTree& nodes) { return nodes.constant_128(); }) == 2; }},
        {"noop_132", [](const Mounted&) { with_tree([](kuv::NodeTree& nodes) { nodes.noop_132(); }); return true; }},
        {"noop_133", [](const Mounted&) { with_tree([](kuv::NodeTree& nodes) { nodes.noop_133(); }); return true; }},
        {"native_back", [](const Mounted&) { return !with_tree([](kuv::WindowTree& windows) { return windows.native_back(); }); }},
        {"note_current_route", [](const Mounted&) {
             // The headless test finds this same text in the record's `noted_routes`, so changing
             // it here means changing it there.
             with_tree([](kuv::WindowTree& windows) { windows.note_current_route("today/task"); });
             return true;
         }},
        {"capability_level", [](const Mounted&) {
             return with_tree([](kuv::WindowTree& windows) { return windows.capability_level(); }) == kuv::SupportLevel::Unsupported;
         }},
        {"native_pointer", [](const Mounted&) { return !with_tree([](kuv::WindowTree& windows) { return windows.native_pointer(); }); }},
        {"window_native", [](const Mounted& m) { return !with_tree([&](kuv::WindowTree& windows) { return windows.window_native(m.window); }); }},
        {"noop_115", [](const Mounted&) { with_tree([](kuv::WindowTree& windows) { windows.noop_115(); }); return true; }},
        {"noop_119", [](const Mounted&) { with_tree([](kuv::WindowTree& windows) { windows.noop_119(); }); return true; }},
        {"noop_148", [](const Mounted&) { with_tree([](kuv::ListTree& lists) { lists.noop_148(); }); return true; }},
        {"noop_149", [](const Mounted&) { with_tree([](kuv::ListTree& lists) { lists.noop_149(); }); return true; }},
        {"constant_150", [](const Mounted&) { return with_tree([](kuv::ListTree& lists) { return lists.constant_150(); }) == 0; }},
        {"constant_151", [](const Mounted&) { return with_tree([](kuv::ListTree& lists) { return lists.constant_151(); }) == 0; }},
        {"constant_152", [](const Mounted&) { return with_tree([](kuv::ListTree& lists) { return lists.constant_152(); }); }},
    };
}

// Takes the tree from the caller's `with_tree` instead of asking for it again, so it can run while
// the access is held. It serves both trees, since it uses only the common `Tree` calls.
NodeId add_button(kuv::Tree& tree, NodeId parent) {
    const NodeId button = tree.create_node("kuv.button", kuv::AnyValue{}, nullptr, {}, kuv::NativeView::Own,
                                           kuv::MeasureBoundary::Passes, kuv::root_owner());
    tree.append_child(parent, button);
    return button;
}

class FixedAnswers : public kuv::gtk::testing::GtkTest {
protected:
    // Removes the tree even when a test stopped early. The GTK test has already done so by its
    // end, and the second removal then finds nothing installed.
    void TearDown() override { kuv::install_tree(nullptr); }
};

TEST_F(FixedAnswers, TheGtkTreeGivesThemAndLendsNoWidgetOut) {
    // A new widget starts with a floating reference. Sinking it makes this test an owner, so the
    // host outlives the tree mounted on it until the unref at the end.
    GtkWidget* host = g_object_ref_sink(gtk_fixed_new());
    auto native = std::make_unique<kuv::gtk::NativeTree>();
    // Ownership moves into `install_tree` on the next line, so the plain pointer is taken first.
    // It is good only until the tree is uninstalled.
    kuv::gtk::NativeTree* tree = native.get();
    kuv::install_tree(std::move(native));
    Mounted mounted;
    mounted.window = with_tree([&](kuv::Tree&) { return tree->mount_root(host, 200, 100); });
    mounted.button = with_tree([&](kuv::Tree& t) { return add_button(t, mounted.window); });
    // The handle is dropped at the end of this statement, so `button` holds no reference of its
    // own and the count read below is not raised by the test.
    GtkWidget* button = static_cast<GtkWidget*>(tree->native_view(mounted.button)->get());
    for (const Slot& slot : fixed_answers()) {
        SCOPED_TRACE(slot.name);
        // Read anew for each entry, so a reference that is kept is reported under the name of the
        // call that kept it.
        const guint references = G_OBJECT(button)->ref_count;
        EXPECT_TRUE(slot.answers_as_asked(mounted));
        EXPECT_EQ(G_OBJECT(button)->ref_count, references) << "a widget reference was kept";
        // The node must also still have the very same widget, which shows that `release_natives`
        // did not drop or rebuild it.
        EXPECT_EQ(tree->native_view(mounted.button)->get(), button);
    }
    // The tree goes first, while the host it was mounted on is still alive; only then is the
    // test's reference to the host given up.
    kuv::install_tree(nullptr);
    g_object_unref(host);
}

TEST_F(FixedAnswers, TheHeadlessTreeGivesTheSame) {
    auto record = std::make_shared<kuv::testing::HeadlessTree::Record>();
    kuv::install_tree(std::make_unique<kuv::testing::HeadlessTree>(record));
    Mounted mounted;
    // The cast holds because the tree installed just above is a `HeadlessTree`. `add_root_window`
    // is called on that type, where the GTK test mounts a root on a host widget.
    mounted.window = with_tree([](kuv::Tree& t) { return static_cast<kuv::testing::HeadlessTree&>(t).add_root_window(); });
    mounted.button = with_tree([&](kuv::Tree& t) { return add_button(t, mounted.window); });
    for (const Slot& slot : fixed_answers()) {
        SCOPED_TRACE(slot.name);
        // Creating the nodes and the earlier entries may have left operations behind. Clearing
        // them makes the count below stand for this entry alone.
        record->operations.clear();
        EXPECT_TRUE(slot.answers_as_asked(mounted));
        EXPECT_EQ(std::ranges::count(record->operations, std::string(slot.name)), 1) << "not asked of the tree once";
    }
    // The routes are a list apart from the operations, so clearing those in the loop does not
    // touch it, and the single route noted on the way must be here once.
    EXPECT_EQ(record->noted_routes, std::vector<std::string>{"today/task"});
}

} // namespace
