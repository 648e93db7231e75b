// A headless tree that keeps the menus and toolbar steps handed to it, and
// answers the toolbar operations as a shown window would.
#pragma once

#include <kuv/core/core_state.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/menu/menu.hpp>
#include <kuv/menu/toolbar.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/testing/fresh_thread.hpp>
#include <kuv/tree/install.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <string>
#include <vector>

namespace kuv::testing {

class RecordingTree final : public HeadlessTree {
public:
    struct Menus {
        std::vector<MenuModel> app_menus;
        std::vector<MenuModel> menu_bars;
        std::vector<std::vector<ToolbarOp>> packs;
        std::vector<ToolbarItemChange> changes;
        bool accepts = true;
    };

    RecordingTree(std::shared_ptr<Record> record, std::shared_ptr<Menus> menus)
        : HeadlessTree(std::move(record)), m_menus(std::move(menus)) {}

    void set_app_menu(MenuModel menu) override { m_menus->app_menus.push_back(std::move(menu)); }
    void set_menu_bar(MenuModel menu) override { m_menus->menu_bars.push_back(std::move(menu)); }
    bool pack_header_items(NodeId, std::vector<ToolbarOp> steps) override {
        if (!m_menus->accepts) return false;
        m_menus->packs.push_back(std::move(steps));
        return true;
    }
    bool set_toolbar(NodeId, ToolbarItemChange change) override {
        if (!m_menus->accepts) return false;
        m_menus->changes.push_back(std::move(change));
        return true;
    }

private:
    std::shared_ptr<Menus> m_menus;
};

// Runs the scenario on a fresh thread (fresh framework state) with a
// recording tree that has one window installed.
template <class F>
void with_recording_tree(F&& scenario) {
    on_fresh_thread([&] {
        auto menus = std::make_shared<RecordingTree::Menus>();
        install_tree(std::make_unique<RecordingTree>(std::make_shared<HeadlessTree::Record>(), menus));
        const NodeId window = with_tree([](Tree& tree) { return static_cast<HeadlessTree&>(tree).add_root_window(); });
        const Owner owner = create_owner();
        scenario(*menus, owner, window);
        dispose_owner(owner);
        install_tree(nullptr);
    });
}

template <class F>
void with_menu_tree(F&& scenario) {
    with_recording_tree([&](RecordingTree::Menus& menus, Owner owner, NodeId) { scenario(menus, owner); });
}

// A command row with a title and an action.
inline MenuItem command(std::string title, std::uint64_t action) {
    MenuItem item;
    item.title = std::move(title);
    item.action = action;
    return item;
}

// Submenu titles, "item:<title>" for rows and "-" for separators.
inline std::vector<std::string> titles(const MenuModel& model) {
    std::vector<std::string> out;
    for (const auto& entry : model) {
        if (const auto* submenu = entry.submenu()) out.push_back(submenu->title);
        else if (const auto* item = entry.item()) out.push_back("item:" + item->title);
        else out.push_back("-");
    }
    return out;
}

} // namespace kuv::testing
