// Attaching, moving, detaching and destroying: the widgets follow the nodes,
// and what is destroyed is finalised and forgotten.
#include "native_tree_fixture.hpp"

#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using kuv::NodeId;
using kuv::gtk::testing::NativeTreeTest;

// NodeId is ordered here by its packed key so that it can be a map key and lists can be sorted for
// comparison. The order says nothing about the position in the tree.
struct ByKey {
    bool operator()(NodeId a, NodeId b) const { return a.packed() < b.packed(); }
};
using Model = std::map<NodeId, std::vector<NodeId>, ByKey>;

// Compares the tree with a Model, the test's own record of each node's children in order. The
// model predicts both what the tree answers about its nodes and which GTK widgets each host holds.
class NativeStructure : public NativeTreeTest {
protected:
    // The children the tree reports by their parent, by key (the order is
    // checked on the widgets).
    std::vector<NodeId> children_of(NodeId parent) {
        std::vector<NodeId> children;
        // Finds children by asking each known node for its parent, so a node missing from the list
        // would go unnoticed. Nodes the tree no longer contains are passed over.
        for (NodeId id : nodes) {
            if (tree->contains(id) && tree->parent(id) == parent) children.push_back(id);
        }
        return sorted(children);
    }
    static std::vector<NodeId> sorted(std::vector<NodeId> ids) {
        std::ranges::sort(ids, ByKey{});
        return ids;
    }

    // The widgets a host must hold: its widget-owning descendants through
    // nodes without a widget, in node order.
    void hosted(NodeId id, const Model& model, std::vector<GtkWidget*>& out) {
        auto found = model.find(id);
        if (found == model.end()) return;
        for (NodeId child : found->second) {
            // A child with a widget ends the descent, since its own descendants belong inside it.
            // A child without one is replaced by what lies below it: for a row holding a
            // widgetless wrapper with a title, followed by a button, the row's list is title,
            // button.
            if (GtkWidget* widget = widget_of(child)) out.push_back(widget);
            else hosted(child, model, out);
        }
    }

    std::vector<GtkWidget*> widget_children(GtkWidget* host_widget) {
        // GTK puts a viewport around a scrolled window's child when that child cannot scroll by
        // itself, so both layers are taken off to reach the widget that holds the nodes' widgets.
        GtkWidget* inner = GTK_IS_SCROLLED_WINDOW(host_widget)
                               ? gtk_scrolled_window_get_child(GTK_SCROLLED_WINDOW(host_widget))
                               : host_widget;
        if (GTK_IS_VIEWPORT(inner)) inner = gtk_viewport_get_child(GTK_VIEWPORT(inner));
        std::vector<GtkWidget*> children;
        for (GtkWidget* c = gtk_widget_get_first_child(inner); c; c = gtk_widget_get_next_sibling(c))
            children.push_back(c);
        return children;
    }

    // Every widget-owning node's widget holds exactly what its subtree asks for.
    void expect_widgets_match(const Model& model) {
        for (const auto& [id, children] : model) {
            if (!tree->contains(id)) continue;
            // This compares only which children there are. Their order is covered by the first
            // child below and by the widget lists, which are compared unsorted.
            EXPECT_EQ(children_of(id), sorted(children)) << id.debug();
            EXPECT_EQ(tree->child_count(id), children.size());
            if (!children.empty()) {
                EXPECT_EQ(tree->first_child(id), children.front());
            }
            GtkWidget* widget = widget_of(id);
            // A node without a widget is checked through the host above it. Buttons are left out
            // because a GtkButton can hold a label widget of its own that no node stands for.
            if (!widget || GTK_IS_BUTTON(widget)) continue;
            std::vector<GtkWidget*> expected;
            hosted(id, model, expected);
            EXPECT_EQ(widget_children(widget), expected) << id.debug();
        }
    }

    std::vector<NodeId> nodes;
};

TEST_F(NativeStructure, RandomOperationsKeepTheWidgetTreeEqualToTheNodeTree) {
    // Fixed seeds make a failing run repeatable with the same standard library, and the trace
    // names the seed to rerun.
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        nodes = {root};
        Model model{{root, {}}};
        std::map<NodeId, NodeId, ByKey> parent_of;
        // The list must not be empty, since size() - 1 would wrap around to a huge upper bound.
        const auto pick = [&](const std::vector<NodeId>& from) {
            return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
        };
        // Keeps the two records in step: the child leaves its parent's list and loses its parent
        // entry together. For a loose node it does nothing.
        const auto unlink = [&](NodeId id) {
            if (auto up = parent_of.find(id); up != parent_of.end()) {
                std::erase(model[up->second], id);
                parent_of.erase(up);
            }
        };
        // Walks up from the first node until it meets the second or runs out of parents. A node
        // counts as below itself, which also rules out moving a node into itself.
        const auto is_below = [&](NodeId maybe_child, NodeId ancestor) {
            for (NodeId at = maybe_child;;) {
                if (at == ancestor) return true;
                auto up = parent_of.find(at);
                if (up == parent_of.end()) return false;
                at = up->second;
            }
        };
        const char* kinds[] = {"kuv.container", "kuv.label", "kuv.scroll", "kuv.button"};
        for (int step = 0; step < 120; ++step) {
            std::vector<NodeId> hosts;
            for (NodeId id : nodes) {
                const auto kind = tree->node_kind(id);
                if (kind && *kind != "kuv.label" && *kind != "kuv.button") hosts.push_back(id);
            }
            switch (std::uniform_int_distribution<int>(0, 5)(random)) {
            case 0:
            case 1: {  // create and append or insert
                const char* kind = kinds[std::uniform_int_distribution<int>(0, 3)(random)];
                const bool native = std::uniform_int_distribution<int>(0, 3)(random) != 0;
                // Only a container may come without a widget; the other kinds pass true whatever
                // was drawn.
                const NodeId created = node(kind, native || std::string(kind) != "kuv.container");
                nodes.push_back(created);
                // Creates an empty entry, so the final comparison visits the node even if it never
                // gets a child.
                model[created];
                const NodeId parent = pick(hosts);
                auto& siblings = model[parent];
                // The range includes size(), so the new node can also land after the last sibling.
                const std::size_t at = std::uniform_int_distribution<std::size_t>(0, siblings.size())(random);
                tree->insert_child(parent, created, at);
                siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), created);
                parent_of[created] = parent;
                break;
            }
            case 2: {  // move; under the parent it has, it stays where it is
                const NodeId moved = pick(nodes), target = pick(hosts);
                // The root never moves, and a target inside the moved subtree would close a cycle.
                // The tree must refuse exactly these and accept the rest, including a move to the
                // parent the node already has.
                const bool allowed = moved != root && !is_below(target, moved);
                EXPECT_EQ(tree->move_child(moved, target), allowed);
                const auto up = parent_of.find(moved);
                // For a move to the present parent the model is left alone, as the tree keeps the
                // node's place among its siblings. Otherwise the node goes to the end of the new
                // parent's list.
                if (allowed && (up == parent_of.end() || up->second != target)) {
                    unlink(moved);
                    model[target].push_back(moved);
                    parent_of[moved] = target;
                }
                break;
            }
            case 3: {  // detach: the node stays, its owner lives
                const NodeId detached = pick(nodes);
                if (detached == root) break;
                tree->detach(detached);
                unlink(detached);
                break;
            }
            case 4: {  // set the children of a host from its own and loose nodes
                const NodeId parent = pick(hosts);
                std::vector<NodeId> wanted;
                for (NodeId id : nodes) {
                    // Leaves out the parent and all its ancestors, which would close a cycle.
                    // Children of other parents can be picked as well, so set_children also has to
                    // take nodes away from where they are.
                    if (id != root && !is_below(parent, id) && std::uniform_int_distribution<int>(0, 4)(random) == 0)
                        wanted.push_back(id);
                }
                tree->set_children(parent, wanted);
                // The old children lose their parent entries before the list is rebuilt. Those
                // wanted again are added back in the new order, and the rest stay loose with their
                // subtrees.
                for (NodeId old : std::vector<NodeId>(model[parent])) parent_of.erase(old);
                model[parent].clear();
                for (NodeId id : wanted) {
                    unlink(id);
                    model[parent].push_back(id);
                    parent_of[id] = parent;
                }
                break;
            }
            case 5:
                tree->layout_if_needed();
                break;
            }
        }
        // No layout is forced first, so the widgets have to match after whatever operation came
        // last.
        expect_widgets_match(model);
        // Empties the root for the next seed, whose model starts with a root without children.
        tree->set_children(root, {});
    }
}

TEST_F(NativeStructure, DestroyedSubtreesAreFinalisedAndForgotten) {
    const std::size_t before = tree->widget_entries();
    // A separate owner, so that these nodes can be let go while the fixture's owner and root live
    // on.
    kuv::Owner row_owner = kuv::create_owner();
    const auto owned = [&](const char* kind) {
        return tree->create_node(kind, kuv::AnyValue{}, std::make_shared<kuv::IntrinsicDelegate>(), {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes,
                                 row_owner);
    };
    const NodeId row = owned("kuv.container");
    const NodeId wrapper = tree->create_node("kuv.container", kuv::AnyValue{}, nullptr, {}, kuv::NativeView::Without, kuv::MeasureBoundary::Passes, row_owner);
    const NodeId title = owned("kuv.label");
    const NodeId done = owned("kuv.button");
    tree->append_child(root, row);
    tree->append_child(row, wrapper);
    tree->append_child(wrapper, title);
    tree->append_child(row, done);
    // The weak references do not keep the widgets alive and so show when they are finalised. The
    // plain addresses serve only as keys for the lookup afterwards and are not dereferenced then.
    std::vector<kuv::gtk::WeakRef<GtkWidget>> widgets;
    std::vector<GtkWidget*> addresses;
    for (NodeId id : {row, title, done}) {
        widgets.emplace_back(widget_of(id));
        addresses.push_back(widget_of(id));
    }
    // Four nodes but three entries, because the wrapper was created without a widget.
    EXPECT_EQ(tree->widget_entries(), before + 3);

    // Detached while the owner lives: kept, and can come back.
    tree->detach(row);
    EXPECT_TRUE(tree->contains(row));
    for (const auto& widget : widgets) EXPECT_TRUE(widget.get());

    // The owner goes: the next operation releases the subtree.
    kuv::dispose_owner(row_owner);
    EXPECT_TRUE(tree->contains(row)) << "an owner's clean-up never touches the tree";
    tree->layout_if_needed();
    for (NodeId id : {row, wrapper, title, done}) EXPECT_FALSE(tree->contains(id));
    for (const auto& widget : widgets) EXPECT_FALSE(widget.get()) << "finalised";
    for (GtkWidget* address : addresses) EXPECT_FALSE(tree->node_of_widget(address).has_value());
    EXPECT_EQ(tree->widget_entries(), before);
    EXPECT_EQ(gtk_widget_get_first_child(host), nullptr);
}

TEST_F(NativeStructure, DetachingANodeWhoseOwnerIsGoneReleasesItAtOnce) {
    kuv::Owner gone = kuv::create_owner();
    const NodeId label =
        tree->create_node("kuv.label", kuv::AnyValue{}, nullptr, {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, gone);
    tree->append_child(root, label);
    kuv::gtk::WeakRef<GtkWidget> widget(widget_of(label));
    // The reverse order of the test above: here the owner goes while the node is still attached,
    // so the node stays until detach, which then has to release it without waiting for another
    // operation.
    kuv::dispose_owner(gone);
    EXPECT_TRUE(tree->contains(label)) << "attached nodes stay with their parent";
    tree->detach(label);
    EXPECT_FALSE(tree->contains(label));
    EXPECT_FALSE(widget.get());
}

TEST_F(NativeStructure, AWidgetARendererMovedIntoAWidgetOfItsOwnStaysThere) {
    const NodeId container = node("kuv.container");
    tree->append_child(root, container);
    const NodeId moved = node("kuv.label");
    const NodeId stays = node("kuv.label");
    tree->append_child(container, moved);
    tree->append_child(container, stays);
    GtkWidget* row = g_object_ref_sink(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0));
    // Removing the widget from the GtkFixed drops the parent's reference, so this one keeps it
    // alive until the box has taken its own.
    g_object_ref(widget_of(moved));
    gtk_fixed_remove(GTK_FIXED(widget_of(container)), widget_of(moved));
    gtk_box_append(GTK_BOX(row), widget_of(moved));
    g_object_unref(widget_of(moved));

    // Putting a widget that has a parent into another is a GTK critical.
    const GLogLevelFlags before = g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_FATAL_MASK | G_LOG_LEVEL_CRITICAL));
    // Removing one sibling and adding another makes the tree bring the container's widgets up to
    // date while the moved label sits in the row. With criticals fatal, an attempt to put the
    // label back would abort the run.
    tree->detach(stays);
    const NodeId added = node("kuv.button");
    tree->append_child(container, added);
    g_log_set_always_fatal(before);
    EXPECT_EQ(gtk_widget_get_parent(widget_of(moved)), row);
    EXPECT_EQ(gtk_widget_get_parent(widget_of(added)), widget_of(container));
    g_object_unref(row);
}

TEST_F(NativeStructure, AStaleKeyAnswersNothing) {
    kuv::Owner gone = kuv::create_owner();
    const NodeId label = tree->create_node("kuv.label", kuv::AnyValue{}, nullptr, {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, gone);
    tree->append_child(root, label);
    // This only loosens the label. It is released by the layout call, once its owner is gone.
    tree->set_children(root, {});
    kuv::dispose_owner(gone);
    tree->layout_if_needed();
    EXPECT_FALSE(tree->contains(label));
    EXPECT_FALSE(tree->parent(label));
    EXPECT_FALSE(tree->native_view(label));
    EXPECT_FALSE(tree->move_child(label, root));
    tree->set_input_value(label, "ignored", 0);
    const NodeId reused = node("kuv.button");
    // The slot is used again, so the index alone would lead the old id to the new button. The ids
    // still differ, and the old one must not answer with the button's kind.
    EXPECT_EQ(reused.index, label.index);
    EXPECT_NE(reused, label);
    EXPECT_EQ(tree->node_kind(label), std::nullopt);
}

// Closing the only window destroys what it shows, yet the main window is
// still found by its entry; a node given a view of its own is a window, so
// closing the main window then leaves that one first.
TEST_F(NativeStructure, TheOnlyWindowClosedKeepsItsEntryAndANativeViewIsAWindow) {
    const NodeId label = node("kuv.label");
    tree->append_child(root, label);
    const NodeId shown = node("kuv.container", false);
    GtkWidget* view = g_object_ref_sink(gtk_label_new("own view"));
    // The handle's deleter drops the reference sunk above, so the view's lifetime is handed over
    // with it. The node had no widget before, and the size given here becomes its frame, at the
    // origin.
    EXPECT_TRUE(tree->set_native_view(shown, kuv::NativeHandle(view, [](void* held) { g_object_unref(held); }), 200, 100));
    EXPECT_EQ(widget_of(shown), view);
    EXPECT_EQ(tree->frame(shown), (kuv::Rect{0, 0, 200, 100}));

    tree->close_window(root);
    EXPECT_FALSE(tree->contains(root));
    EXPECT_FALSE(tree->contains(label));
    // With the root gone, the main window is now the node that was given its own view, though that
    // node was never appended to anything.
    EXPECT_EQ(tree->main_window(), shown) << "the view's entry follows the closed main window";

    tree->close_window(shown);
    EXPECT_FALSE(tree->contains(shown)) << "the only window left is destroyed";
    EXPECT_EQ(tree->main_window(), shown) << "and keeps its entry";
}

} // namespace
