/*
 * Checks the map that hands out versioned keys for tree nodes and keeps their parent links,
 * children lists, windows, owners and element identifiers. The tests build their maps inside
 * on_fresh_thread, mostly through Slots, whose helpers grow a tree and whose release hook logs
 * keys in the order they go. They then change the tree and compare the lookups and that log with
 * what must hold, while expect_links_consistent walks the whole map after structural changes. Keys
 * of released nodes are passed in again: they have to count as absent and never reach a newer node
 * in the same slot.
 */
#include <kuv/base/panic.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/testing/fresh_thread.hpp>
#include <kuv/tree/node_slots.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace kuv {
namespace {

using testing::on_fresh_thread;

// Carries a serial number, so that two nodes which held the same slot one after the other can be
// told apart. The owner belongs to the base record, which is why it is assigned in the body and
// not in the initialiser list.
struct TestNode final : NodeRecord {
    explicit TestNode(int serial, bool native = false, Owner node_owner = root_owner()) : serial(serial), native(native) {
        owner = node_owner;
    }
    bool has_native_view() const override { return native; }
    int serial;
    bool native;
};

// A slot map whose release hook writes down what it released, in order.
struct Slots {
    std::vector<NodeId> released;
    // The hook writes through this, so a Slots object has to stay where it was built. The vector
    // is declared first and therefore outlives the map.
    NodeSlots nodes{[this](NodeId id, NodeRecord&) { released.push_back(id); }};
    int next_serial = 0;

    NodeId add(bool native = false, Owner owner = root_owner()) {
        return nodes.insert(std::make_unique<TestNode>(next_serial++, native, owner));
    }
    // Real serials start at 0, so -1 can only mean that the key finds no node.
    int serial(NodeId id) {
        const auto* found = nodes.find_as<TestNode>(id);
        return found ? found->serial : -1;
    }
    // Hangs a single line of nodes under top: the wrappers, which have no native view, then the
    // bottom node, whose key is the result. With 2 wrappers the line is top, wrapper, wrapper,
    // bottom; with 0 the bottom hangs directly under top. Index 0 puts the line ahead of children
    // top already has.
    NodeId chain(NodeId top, std::size_t wrappers, bool native_bottom) {
        NodeId at = top;
        for (std::size_t i = 0; i < wrappers; ++i) {
            const NodeId wrapper = add();
            nodes.attach(at, wrapper, 0);
            at = wrapper;
        }
        const NodeId bottom = add(native_bottom);
        nodes.attach(at, bottom, 0);
        return bottom;
    }
};

// Lists top and everything below it, level by level: the vector is both the result and the queue.
// The loop goes by index because push_back may move the elements. Each key reached has to be live,
// since find is used without a check, and the links must form no circle.
std::vector<NodeId> subtree_of(NodeSlots& nodes, NodeId top) {
    std::vector<NodeId> found{top};
    for (std::size_t i = 0; i < found.size(); ++i) {
        for (NodeId child : nodes.find(found[i])->children) found.push_back(child);
    }
    return found;
}

// Every link has its partner: a child's parent lists it exactly once, a
// listed child names its parent, and no parent chain runs in a circle.
void expect_links_consistent(NodeSlots& nodes) {
    std::size_t live = 0;
    // An ASSERT in here leaves only the lambda for the current node, so the walk goes on and one
    // broken link does not hide others.
    nodes.for_each([&](NodeId id, NodeRecord& node) {
        ++live;
        if (node.parent) {
            const NodeRecord* parent = nodes.find(*node.parent);
            ASSERT_NE(parent, nullptr) << id.debug() << " names a released parent";
            EXPECT_EQ(std::ranges::count(parent->children, id), 1) << id.debug();
        }
        for (NodeId child : node.children) {
            const NodeRecord* below = nodes.find(child);
            ASSERT_NE(below, nullptr) << id.debug() << " lists a released child";
            EXPECT_EQ(below->parent, id);
        }
        // Starts with the node itself, so a chain that comes back to it fails at once instead of
        // climbing forever.
        std::set<std::uint64_t> seen{id.packed()};
        for (auto at = node.parent; at; at = nodes.find(*at)->parent) ASSERT_TRUE(seen.insert(at->packed()).second);
    });
    EXPECT_EQ(live, nodes.size());
}

// The second node is released before the third, so the next add takes the slot of third and the
// one after it that of second. The version of a reused slot is two higher: a key {3, 1} would come
// back as {3, 3}, which makes the old key miss.
TEST(NodeSlots, KeysStartAtSlotOneAndAFreedSlotIsReusedLastInFirstOutWithANewVersion) {
    on_fresh_thread([] {
        Slots slots;
        const NodeId first = slots.add();
        EXPECT_EQ(first, (NodeId{1, 1}));
        const NodeId second = slots.add();
        const NodeId third = slots.add();
        slots.nodes.release(second);
        slots.nodes.release(third);
        const NodeId reuses_third = slots.add();
        const NodeId reuses_second = slots.add();
        EXPECT_EQ(reuses_third, (NodeId{third.index, third.version + 2}));
        EXPECT_EQ(reuses_second, (NodeId{second.index, second.version + 2}));
        for (const NodeId stale : {second, third}) {
            SCOPED_TRACE(stale.debug());
            EXPECT_FALSE(slots.nodes.contains(stale));
            EXPECT_EQ(slots.nodes.parent_of(stale), std::nullopt);
            EXPECT_EQ(slots.nodes.child_count(stale), 0u);
        }
        EXPECT_FALSE(slots.nodes.contains(NodeId{}));
        EXPECT_FALSE(slots.nodes.contains(NodeId{0, 1}));
        EXPECT_FALSE(slots.nodes.contains(NodeId{99, 1}));
        EXPECT_EQ(slots.nodes.size(), 3u);
    });
}

TEST(NodeSlots, AttachPlacesAtTheClampedIndexMovesBetweenParentsAndRefusesAMissingParent) {
    on_fresh_thread([] {
        Slots slots;
        const NodeId left = slots.add(), right = slots.add();
        const NodeId a = slots.add(), b = slots.add(), c = slots.add();
        slots.nodes.attach(left, a, 0);
        slots.nodes.attach(left, b, 0);
        // The list is b, a at this point, so index 99 is cut to 2 and c goes to the end.
        slots.nodes.attach(left, c, 99);
        EXPECT_EQ(slots.nodes.find(left)->children, (std::vector{b, a, c}));
        EXPECT_TRUE(slots.nodes.attach(right, a, 0));
        EXPECT_EQ(slots.nodes.find(left)->children, (std::vector{b, c}));
        EXPECT_EQ(slots.nodes.parent_of(a), right);

        const NodeId gone = slots.add();
        slots.nodes.release(gone);
        EXPECT_FALSE(slots.nodes.attach(left, gone, 0));
        try {
            slots.nodes.attach(gone, a, 0);
            ADD_FAILURE() << "attached under a released parent";
        } catch (const Panic& panic) {
            EXPECT_STREQ(panic.what(), "attach to missing parent");
        }
        // The refused attach must leave a where it was, so the parent has to be checked before a
        // is taken out of its old list.
        EXPECT_EQ(slots.nodes.parent_of(a), right);
        expect_links_consistent(slots.nodes);
    });
}

// may_move only answers and changes nothing, so the cases run on one and the same tree. deep sits
// four levels below top, behind three wrappers, so hanging top there would close a circle. A move
// to the parent a node already has is allowed, which leaves room for changing its place in the
// list.
TEST(NodeSlots, AMoveIsRefusedIntoItsOwnSubtreeForAWindowRootAndForStaleKeys) {
    on_fresh_thread([] {
        Slots slots;
        const NodeId window = slots.add(), top = slots.add(), other = slots.add();
        slots.nodes.add_window(window);
        slots.nodes.attach(window, top, 0);
        const NodeId deep = slots.chain(top, 3, false);
        const NodeId gone = slots.add();
        slots.nodes.release(gone);
        const struct {
            const char* name;
            NodeId child;
            NodeId new_parent;
            bool allowed;
        } cases[] = {
            {"under a node elsewhere", top, other, true}, {"under itself", top, top, false},
            {"under its descendant", top, deep, false},   {"a window root", window, other, false},
            {"a stale child", gone, other, false},        {"under a stale parent", top, gone, false},
            {"under its own parent", top, window, true},
        };
        for (const auto& entry : cases) {
            SCOPED_TRACE(entry.name);
            EXPECT_EQ(slots.nodes.may_move(entry.child, entry.new_parent), entry.allowed);
        }
    });
}

// Runs 600 random steps for each seed beside a simple model, the list of keys that should still be
// found. Of seven equally likely operations one adds, two move, and one each unlinks, releases,
// replaces children or disposes an owner.
TEST(NodeSlots, RandomStructuralChangesKeepLinksConsistentAndStaleKeysNeverNameNewerNodes) {
    for (const unsigned seed : {1u, 7u, 42u, 2024u}) {
        SCOPED_TRACE(seed);
        on_fresh_thread([seed] {
            Slots slots;
            std::mt19937 random(seed);
            std::vector<NodeId> live;
            std::map<std::uint64_t, int> serial_of;  // every key ever handed out
            std::vector<Owner> owners{create_owner(), create_owner(), create_owner()};
            // Needs at least one live key, as size() - 1 would wrap around on an empty list. The
            // step below only adds while fewer than four keys are live, which keeps this true.
            auto pick = [&]() { return live[std::uniform_int_distribution<std::size_t>(0, live.size() - 1)(random)]; };
            auto forget_released = [&] {
                std::erase_if(live, [&](NodeId id) { return !slots.nodes.contains(id); });
            };
            for (int step = 0; step < 600; ++step) {
                const int operation = live.size() < 4 ? 0 : std::uniform_int_distribution(0, 6)(random);
                if (operation == 0) {
                    const Owner owner = owners[std::uniform_int_distribution<std::size_t>(0, owners.size() - 1)(random)];
                    const NodeId id = slots.add(false, owner);
                    live.push_back(id);
                    serial_of[id.packed()] = slots.serial(id);
                } else if (operation == 1 || operation == 2) {
                    const NodeId child = pick(), parent = pick();
                    // A refused pair makes the step do nothing, since attaching it could close a
                    // circle. The index of 0 to 4 may lie past the end of the list and is then
                    // clamped.
                    if (slots.nodes.may_move(child, parent))
                        slots.nodes.attach(parent, child, std::uniform_int_distribution<std::size_t>(0, 4)(random));
                } else if (operation == 3) {
                    slots.nodes.unlink(pick());
                } else if (operation == 4) {
                    const NodeId top = pick();
                    // Taken before the release, since the links it follows are gone afterwards.
                    const std::vector<NodeId> expected = subtree_of(slots.nodes, top);
                    slots.released.clear();
                    slots.nodes.release(top);
                    EXPECT_EQ(slots.released.size(), expected.size());
                    EXPECT_TRUE(std::ranges::is_permutation(slots.released, expected));
                    forget_released();
                } else if (operation == 5) {
                    const NodeId node = pick();
                    std::vector<NodeId> children;
                    for (int i = 0; i < 3; ++i) {
                        const NodeId child = pick();
                        // Each candidate is judged on the tree as it stands before the
                        // replacement. That is enough: none of them is node or has node below it,
                        // so no circle can close when they all hang under node. The list may end
                        // up empty, which clears the children.
                        if (slots.nodes.may_move(child, node) && std::ranges::find(children, child) == children.end())
                            children.push_back(child);
                    }
                    slots.nodes.replace_children(node, children);
                    EXPECT_EQ(slots.nodes.find(node)->children, children);
                } else {
                    const std::size_t which = std::uniform_int_distribution<std::size_t>(0, owners.size() - 1)(random);
                    // The fresh owner takes the place in the list, so later steps never add a node
                    // under a disposed one.
                    dispose_owner(std::exchange(owners[which], create_owner()));
                    slots.nodes.release_orphans();
                    forget_released();
                }
                expect_links_consistent(slots.nodes);
                // HasFailure covers the whole test, so a run stops at its first bad step, and the
                // seeds after a failed one stop after a single step.
                if (::testing::Test::HasFailure()) return;
            }
            EXPECT_EQ(slots.nodes.size(), live.size());
            for (const auto& [packed, serial] : serial_of) {
                // Undoes packed(): the slot index is in the low 32 bits and the version in the
                // high 32, so 0x0000000300000002 gives {2, 3}.
                const NodeId id{static_cast<std::uint32_t>(packed), static_cast<std::uint32_t>(packed >> 32)};
                const int now = slots.serial(id);
                EXPECT_TRUE(now == -1 || now == serial) << id.debug() << " names a newer node";
            }
        });
    }
}

// Of the nodes under the disposed owner only loose goes at once: attached has a parent and
// window_of_owner is a window. below belongs to the root owner, yet it must go along when attached
// is released.
TEST(NodeSlots, OrphansGoWithTheirSubtreeOnceTheyHangNowhereAndTheirOwnerIsGone) {
    on_fresh_thread([] {
        Slots slots;
        const NodeId window = slots.add();
        slots.nodes.add_window(window);
        const Owner owner = create_owner();
        const NodeId attached = slots.add(false, owner);
        slots.nodes.attach(window, attached, 0);
        const NodeId below = slots.add();  // owned by the root, but below an orphan
        slots.nodes.attach(attached, below, 0);
        const NodeId loose = slots.add(false, owner);
        const NodeId window_of_owner = slots.add(false, owner);
        slots.nodes.add_window(window_of_owner);

        dispose_owner(owner);
        slots.nodes.release_orphans();
        EXPECT_EQ(slots.released, (std::vector{loose}));
        EXPECT_TRUE(slots.nodes.contains(attached)) << "released while it still hung in the tree";
        EXPECT_TRUE(slots.nodes.contains(window_of_owner));

        // The clean-up found it attached; leaving the children list releases it.
        slots.released.clear();
        // The owner is not disposed a second time, so the map still has to know that attached has
        // lost it. The log then has the parent ahead of the child.
        slots.nodes.replace_children(window, {});
        slots.nodes.release_orphans();
        EXPECT_EQ(slots.released, (std::vector{attached, below}));
        EXPECT_EQ(slots.nodes.child_count(window), 0u);
        expect_links_consistent(slots.nodes);
    });
}

// Releasing list calls the hook, which releases cell_root from inside that call, so the map must
// stay usable while the hook runs. The outer node comes first in the log because its key is
// written down before the nested release.
TEST(NodeSlots, AReleaseHookMayReleaseOtherNodes) {
    on_fresh_thread([] {
        std::vector<NodeId> order;
        NodeId cell_root;
        NodeSlots* nodes = nullptr;
        NodeSlots releasing([&](NodeId id, NodeRecord&) {
            order.push_back(id);
            // Without the comparison the hook for cell_root would ask for cell_root again from
            // within its own release.
            if (id != cell_root) nodes->release(cell_root);  // a list takes its cells along
        });
        nodes = &releasing;
        const NodeId list = releasing.insert(std::make_unique<TestNode>(1));
        cell_root = releasing.insert(std::make_unique<TestNode>(2));
        releasing.release(list);
        EXPECT_EQ(order, (std::vector{list, cell_root}));
        EXPECT_EQ(releasing.size(), 0u);
    });
}

// Enters list as a child, an identifier and the id host of window, and popup as a window, then
// releases both. With its host gone, window is its own id host again.
TEST(NodeSlots, EveryTableForgetsAReleasedNode) {
    on_fresh_thread([] {
        Slots slots;
        const NodeId window = slots.add(true);
        slots.nodes.add_window(window);
        const NodeId popup = slots.add(true);
        slots.nodes.add_window(popup);
        const NodeId list = slots.add(true);
        slots.nodes.attach(window, list, 0);
        slots.nodes.find(list)->element_id = "list.row";
        slots.nodes.set_id_host(window, list);
        const NodeId unrelated = slots.add();

        slots.nodes.release(list);
        slots.nodes.release(popup);
        EXPECT_EQ(slots.nodes.id_host(window), window);
        EXPECT_EQ(slots.nodes.find_by_element_id("list.row", {}), std::nullopt);
        EXPECT_TRUE(slots.nodes.mounted_element_ids({}).empty());
        EXPECT_EQ(slots.nodes.windows(), (std::vector{window}));
        EXPECT_TRUE(slots.nodes.contains(unrelated));
        EXPECT_EQ(slots.nodes.child_count(window), 0u);
    });
}

// A popup opened earlier holds a row of the same identifier as a list cell
// of the main window: the cell, reached through its list, is the one found,
// and the mounted identifiers follow the windows depth first, the list's
// cells in row order after its children.
TEST(NodeSlots, IdentifiersAreFoundAndListedAsTheWindowsShowThem) {
    on_fresh_thread([] {
        Slots slots;
        const NodeId main = slots.add(true);
        const NodeId popup = slots.add(true);
        const NodeId content = slots.chain(main, 0, true);  // a window root inside the main window
        slots.nodes.add_window(main);
        slots.nodes.add_window(popup);
        slots.nodes.add_window(content);
        slots.nodes.find(content)->element_id = "content";
        const NodeId stale_row = slots.chain(popup, 0, true);
        const NodeId list = slots.chain(main, 1, true);
        const NodeId capture = slots.add(true);
        // Attached at 0 after the line to list was, so the children of main end up as capture, the
        // wrapper of list, content. The expected order of identifiers follows from this.
        slots.nodes.attach(main, capture, 0);
        const NodeId second_cell = slots.add(true);
        const NodeId first_cell = slots.add(true);
        const NodeId first_row = slots.chain(first_cell, 1, true);
        // Neither attached nor held by a list, so a search by identifier can still find it, but it
        // is missing among the mounted ones.
        const NodeId parked_cell = slots.add(true);
        const auto name = [&](NodeId node, const char* id) { slots.nodes.find(node)->element_id = id; };
        name(stale_row, "row_done:a");
        name(capture, "quick_capture");
        name(list, "item_list");
        name(second_cell, "row_done:b");
        name(first_row, "row_done:a");
        name(parked_cell, "row_done:c");
        // Row 7 is given first and has to be sorted behind row 3, which puts row_done:a ahead of
        // row_done:b.
        const std::vector<HeldCell> held = in_row_order({{7, {list, second_cell}}, {3, {list, first_cell}}});

        EXPECT_EQ(slots.nodes.find_by_element_id("row_done:a", held), first_row);
        EXPECT_EQ(slots.nodes.find_by_element_id("row_done:a", {}), stale_row) << "without its list the cell stands nowhere";
        EXPECT_EQ(slots.nodes.find_by_element_id("row_done:c", held), parked_cell) << "found anywhere when nowhere shown";
        EXPECT_EQ(slots.nodes.find_by_element_id("row_done", held), std::nullopt) << "the key is part of the identifier";
        // content is a window of its own as well as a child of main, but it is listed once, at its
        // place in main and so ahead of the popup's row.
        EXPECT_EQ(slots.nodes.mounted_element_ids(held),
                  (std::vector<std::string>{"quick_capture", "item_list", "row_done:a", "row_done:b", "content", "row_done:a"}));
    });
}

// The search down counts its start node and the bottom: with 15 wrappers the host is the sixteenth
// node and is found, with 16 it is the seventeenth and is not. The chain counts wrappers alone, so
// with 16 it still holds them all and with 17 it is cut to 16.
TEST(NodeSlots, TheNativeHostAndTheWrapperChainStopAtSixteenNodes) {
    on_fresh_thread([] {
        const struct {
            std::size_t wrappers;
            bool host_found;
        } cases[] = {{0, true}, {1, true}, {15, true}, {16, false}, {17, false}};
        for (const auto& entry : cases) {
            SCOPED_TRACE(entry.wrappers);
            Slots slots;
            const NodeId top = slots.add(true);
            const NodeId bottom = slots.chain(top, entry.wrappers, true);
            const NodeId from = *slots.nodes.first_child(top);
            EXPECT_EQ(slots.nodes.native_host(from), entry.host_found ? std::optional(bottom) : std::nullopt);
            EXPECT_EQ(slots.nodes.wrapper_chain(bottom).size(), std::min<std::size_t>(entry.wrappers, 16));
        }
        Slots slots;
        const NodeId fork = slots.add();
        slots.nodes.attach(fork, slots.add(true), 0);
        slots.nodes.attach(fork, slots.add(true), 0);
        EXPECT_EQ(slots.nodes.native_host(fork), std::nullopt) << "two children are no single host";
        EXPECT_TRUE(slots.nodes.wrapper_chain(*slots.nodes.first_child(fork)).empty());
    });
}

// The line is top, middle, a wrapper, leaf, and linked stands outside it. The ancestor search
// climbs from leaf to top and never counts its start node. The target search looks at the node
// itself and at what it is linked to, but not at its ancestors, so a Tap from leaf finds nothing.
TEST(NodeSlots, GesturesAreFoundThroughIdLinksAndAncestorsAndDisablingReachesDescendants) {
    on_fresh_thread([] {
        Slots slots;
        const NodeId top = slots.add(true);
        const NodeId middle = slots.chain(top, 0, true);
        const NodeId leaf = slots.chain(middle, 1, true);
        const NodeId linked = slots.add(true);
        slots.nodes.find(top)->gestures.push_back(GestureKind::Tap);
        slots.nodes.find(linked)->gestures.push_back(GestureKind::LongPress);
        slots.nodes.link_id_host(leaf, linked);

        EXPECT_EQ(slots.nodes.gesture_ancestor(leaf, GestureKind::Tap), top);
        EXPECT_EQ(slots.nodes.gesture_ancestor(top, GestureKind::Tap), std::nullopt) << "an ancestor, not the node";
        EXPECT_EQ(slots.nodes.gesture_target(leaf, GestureKind::LongPress), linked);
        EXPECT_EQ(slots.nodes.gesture_target(leaf, GestureKind::Tap), std::nullopt);
        EXPECT_EQ(slots.nodes.gesture_target(top, GestureKind::Tap), top);

        EXPECT_FALSE(slots.nodes.is_disabled(leaf));
        slots.nodes.find(middle)->disabled = true;
        EXPECT_TRUE(slots.nodes.is_disabled(leaf));
        EXPECT_FALSE(slots.nodes.is_disabled(top));
    });
}

// A disabled node without a widget has none whose state the toolkit would
// pass to the widgets below it: only up to the nearest node with a widget
// does such a node count.
TEST(NodeSlots, OnlyDisabledNodesWithoutAWidgetBetweenANodeAndItsWidgetAboveCount) {
    on_fresh_thread([] {
        Slots slots;
        const NodeId top = slots.add(true);
        const NodeId shown = slots.chain(top, 1, true);
        const NodeId wrapper = *slots.nodes.parent_of(shown);
        // The line is now top, wrapper, shown, two more wrappers, leaf. From leaf the climb covers
        // those two wrappers and ends at shown; from shown it covers wrapper and ends at top.
        const NodeId leaf = slots.chain(shown, 2, true);
        EXPECT_FALSE(slots.nodes.disabled_without_widget_above(leaf));
        slots.nodes.find(top)->disabled = true;
        EXPECT_FALSE(slots.nodes.disabled_without_widget_above(leaf)) << "above the widget that holds it";
        EXPECT_FALSE(slots.nodes.disabled_without_widget_above(shown)) << "the widget above its wrapper passes it on";
        slots.nodes.find(wrapper)->disabled = true;
        EXPECT_TRUE(slots.nodes.disabled_without_widget_above(shown));
        EXPECT_FALSE(slots.nodes.disabled_without_widget_above(leaf));
        slots.nodes.find(*slots.nodes.parent_of(leaf))->disabled = true;
        EXPECT_TRUE(slots.nodes.disabled_without_widget_above(leaf));
    });
}

// Copying replaces one byte, at index 3 here, and leaves the other five as they were. When the
// source is gone the byte becomes 0, so the 7 copied before does not linger.
TEST(NodeSlots, AWrapperTakesTheFlagOfWhatItWrapsAndNoneFromANodeGone) {
    on_fresh_thread([] {
        Slots slots;
        const NodeId wrapper = slots.add();
        const NodeId inner = slots.add(true);
        const NodeId gone = slots.add(true);
        slots.nodes.find(inner)->traits.tree_bytes[LayoutTraits::wrapped_flag] = 7;
        slots.nodes.copy_flag_from(wrapper, inner);
        EXPECT_EQ(slots.nodes.traits_of(wrapper).tree_bytes[LayoutTraits::wrapped_flag], 7);
        EXPECT_EQ(slots.nodes.traits_of(wrapper).tree_bytes, (std::array<std::uint8_t, 6>{0, 0, 0, 7, 255, 255}))
            << "the other bytes stay";
        slots.nodes.release(gone);
        slots.nodes.copy_flag_from(wrapper, gone);
        EXPECT_EQ(slots.nodes.traits_of(wrapper).tree_bytes[LayoutTraits::wrapped_flag], 0);

        EXPECT_FALSE(slots.nodes.find(inner)->tweaked);
        slots.nodes.mark_tweaked(inner);
        slots.nodes.mark_tweaked(gone);
        EXPECT_TRUE(slots.nodes.find(inner)->tweaked);
    });
}

} // namespace
} // namespace kuv
