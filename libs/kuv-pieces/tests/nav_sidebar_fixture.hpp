// A sidebar's shared state over a headless tree: a "kuv.nav" node, a row
// list, pages created as layout nodes, and items "a", "b", "c" produced by a
// source whose destinations record when their page owner goes.
#pragma once

#include "nav_commands.hpp"

#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/layout/layout.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/spec/navigation_props.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/nav_selection.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kuv::testing {

// "Pop", "Pushed:<title>", "Select:<index>", "Cover:<0|1>" per command.
class NavSidebarTest : public CoreTest {
protected:
    // Builds the state by hand, with recording functions for the menu and the callbacks. The
    // selection effect waits for start(), so a test can still change the mode or the gate first.
    void SetUp() override {
        CoreTest::SetUp();
        nav::reset();
        // A child of the test's owner, so a test can dispose of the sidebar alone.
        sidebar_owner = with_owner(owner, [] { return create_owner(); });
        with_owner(sidebar_owner, [&] {
            selection.emplace(create_signal(sidebar_owner, std::string()));
            nav_node = create_layout_child(root, std::make_shared<PassThroughDelegate>());
            row_list = create_layout_child(root, std::make_shared<PassThroughDelegate>());
        });
        state = std::make_shared<SidebarState<std::string>>();
        state->nav_node = nav_node;
        state->row_list_node = row_list;
        state->owner = sidebar_owner;
        state->window = root;
        state->selection = Binding<std::string>::of(*selection);
        state->select_menu_row = [this](std::optional<std::uint64_t> row) { menu_rows.push_back(row); };
        state->on_select = [this](const std::string& key) { selected_callbacks.push_back(key); };
        // Makes a bare layout node under the navigation node and leaves the page map unused.
        state->create_page = [this](NodeId nav, const NavPageRequest& request, const std::shared_ptr<NavPageMap>&) {
            const NodeId page = create_layout_child(nav, std::make_shared<PassThroughDelegate>());
            page_titles[page] = request.title;
            return page;
        };
        keys.emplace(create_signal(sidebar_owner, std::vector<std::string>{"a", "b", "c"}));
        badge.emplace(create_signal(sidebar_owner, std::string()));
        std::vector<NavEntry<std::string>> entries;
        entries.emplace_back(NavItemSource<std::string>([this] {
            std::vector<NavItem<std::string>> items;
            for (const auto& key : keys->get()) {
                // The destination copies key, since it runs after the loop has moved on.
                items.push_back(NavItem<std::string>(key, "T" + key).badge([this] { return badge->get(); }).destination([this, key] {
                    // This runs while the page's content is built, so current_owner() is the
                    // page's owner and the key lands in closed when that owner is disposed.
                    on_cleanup(current_owner(), [this, key] { closed.push_back(key); });
                    return erase(label("page " + key));
                }));
            }
            return items;
        }));
        state->entries = nav_sidebar::make_destinations<std::string>(std::move(entries), nullptr);
        (void)nav_sidebar::collect_items(*state->entries);  // the produced items' pages become known
        *state->item_keys = {"a", "b", "c"};
        // Keys and titles are filled in by hand and go in step: index 1 is "b" and "Tb". A test
        // that changes keys has to bring both up to date itself.
        state->item_titles = {"Ta", "Tb", "Tc"};
    }
    void TearDown() override {
        CoreTest::TearDown();
        nav::reset();
    }

    // Goes through the signal, so the pages follow only after start() has created the effect; the
    // drain runs it before this returns.
    void select(const std::string& key) {
        selection->set(key);
        drain_effects();
    }
    std::vector<std::string> commands() { return take_nav_commands(*record, nav_node); }
    // The label texts of the pages under the navigation node.
    std::vector<std::string> shown_pages() {
        std::vector<std::string> out;
        for (const NodeId page : headless->node(nav_node)->children) {
            const auto content = tree::first_child(page);
            // A page without content is reported and not skipped, so it shows up in a comparison.
            out.push_back(content ? headless->node_text(*content).value() : "<empty>");
        }
        return out;
    }
    // In the order the pages were opened, which can differ from the items' order.
    std::vector<std::string> open_keys() const {
        std::vector<std::string> keys;
        for (const auto& page : state->pages) keys.push_back(page.key);
        return keys;
    }
    void start() {
        // Created under sidebar_owner, so the effect ends with it. Its first run handles the
        // selection as it stands, which is why even an empty one adds to menu_rows.
        with_owner(sidebar_owner, [&] { nav_sidebar::create_selection_effect(state); });
    }

    // The items the sidebar's source produces, and the badge they all show.
    std::optional<Signal<std::vector<std::string>>> keys;
    std::optional<Signal<std::string>> badge;
    Owner sidebar_owner;
    NodeId nav_node;
    NodeId row_list;
    std::optional<Signal<std::string>> selection;
    std::shared_ptr<SidebarState<std::string>> state;
    // One entry per call, an empty one where no row is to be marked.
    std::vector<std::optional<std::uint64_t>> menu_rows;
    std::vector<std::string> selected_callbacks;
    std::vector<std::string> closed;
    std::unordered_map<NodeId, std::string> page_titles;
};

} // namespace kuv::testing
