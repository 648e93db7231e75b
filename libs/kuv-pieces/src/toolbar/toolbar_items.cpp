#include <kuv/pieces/toolbar.hpp>

#include <kuv/core/tree_access.hpp>
#include <kuv/localization/lookup.hpp>
#include <kuv/spec/symbol.hpp>

namespace kuv {

ToolbarItem ToolbarItem::button(std::string id, Text title, std::function<void()> activate) {
    ToolbarItem item;
    item.id = std::move(id);
    item.title = std::move(title);
    item.on_activate = std::make_shared<const std::function<void()>>(std::move(activate));
    return item;
}

ToolbarItem ToolbarItem::symbol(std::uint8_t code) && {
    icon = IconSymbol{code};
    return std::move(*this);
}

ToolbarItem sidebar_toggle_item(NodeId node) {
    ToolbarItem item = ToolbarItem::button("kuv::sidebar_toggle", localization::localize("kuv_toggle_sidebar"), [node] {
        with_tree([&](NodeTree& tree) { return tree.toggle_sidebar(node); });
    });
    item.placement = 1;
    return std::move(item).symbol(static_cast<std::uint8_t>(Symbol::Sidebar));
}

std::vector<ToolbarItemSpec> toolbar_items_from(const std::vector<ToolbarItem>& items,
                                                const std::function<std::uint64_t(menu::ActionHandler)>& registrar) {
    std::vector<ToolbarItemSpec> specs;
    specs.reserve(items.size());
    for (const ToolbarItem& item : items) {
        ToolbarItemSpec spec;
        spec.id = item.id;
        spec.title = item.title ? item.title->get() : std::string();
        if (item.tooltip) spec.tooltip = item.tooltip->get();
        spec.icon = item.icon;
        spec.kind = item.kind;
        spec.enabled = item.enabled.get();
        if (item.on_activate) spec.action = registrar([activate = item.on_activate] { (*activate)(); });
        spec.presentation = {item.flags[0], item.flags[1], item.placement};
        spec.placement = item.placement;
        specs.push_back(std::move(spec));
    }
    return specs;
}

} // namespace kuv
