#include <ostrel/views/sidebar.hpp>

#include "list_entries.hpp"

#include <ostrel/navigation/destination.hpp>
#include <ostrel/navigation/destinations.hpp>
#include <ostrel/views/details_pane.hpp>
#include <ostrel/views/item_list.hpp>
#include <ostrel/views/organize.hpp>
#include <ostrel/views/servers_page.hpp>

#include <kuv/localization/lookup.hpp>
#include <kuv/piece-settings/registry.hpp>
#include <kuv/piece-settings/window.hpp>
#include <kuv/pieces/nav_sidebar.hpp>

namespace ostrel {

namespace {

using Key = std::optional<std::string>;
using Item = kuv::NavItem<Key>;

kuv::Text localized_text(std::string id) {
    return [id = std::move(id)] { return kuv::localization::localize(id); };
}

// Its badge counts the documents the list holds today; an empty list shows none.
Item smart_list_row(const Scene& scene, std::size_t position) {
    const std::string destination(smart_list_destination(position));
    const SmartListStyle style = smart_list_style(destination);
    return Item(destination, localized_text(destination))
        .icon(std::string(style.icon))
        .tint(kuv::Color::literal(style.tint))
        .badge([scene, position] {
            const std::size_t count = scene.smart_list_counts.with([&](const auto& counts) { return counts[position]; });
            return count == 0 ? std::string() : kuv::localization::format_number(0, static_cast<double>(count));
        });
}

std::vector<Item> list_rows(const Scene& scene) {
    std::vector<Item> rows;
    for (auto& entry : sidebar::list_entries(scene.containers())) {
        Item row = Item(entry.id, entry.title).icon("stack").tint(kuv::Color::literal(sidebar::list_tint(entry.color)));
        if (entry.opens_group) {
            row = std::move(row).section(kuv::NavSectionHeader{"group-" + entry.group_id, entry.group_title});
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<Item> tag_rows(const Scene& scene) {
    std::vector<Item> rows;
    for (auto& name : scene.tag_names()) {
        rows.push_back(Item(Destination::tag(name).text(), name).icon("tag").tint(kuv::Color::literal(kuv::Rgba::from_bytes(36, 135, 114))));
    }
    return rows;
}

// Pages that take the place of the item list and the details.
bool is_page(const Key& destination) { return !Destination::of(destination).shows_items(); }

// The column beside the details: built once, it follows the destination.
constexpr double item_list_width = 370;
// Room for a list's name beside its count.
constexpr double sidebar_width = 300;

// The settings shown in the window: where the toolkit has no application
// menu to reach them, they are a tool of the sidebar, titled as the settings.
std::shared_ptr<kuv::settings::SettingsRegistry> settings_in_window() {
    auto registry = kuv::settings::installed_registry();
    if (!registry || !registry->needs_navigation_entry()) return nullptr;
    return registry;
}

// What stands beside the item list, or in place of it for a page.
kuv::AnyPieceBox destination_page(const Scene& scene, const Key& destination) {
    const Destination shown = Destination::of(destination);
    if (shown.is(Page::Organize)) return organize_page(scene);
    if (shown.is(Page::Servers)) return servers_page(scene);
    if (shown.is(Page::Settings)) {
        if (const auto registry = settings_in_window()) return kuv::settings::settings_screen(registry, false);
    }
    return details_column(scene);
}

// The sidebar's keys, and so launcher URLs and automation routes, are the
// destinations' text forms.
Key key_of(const Destination& destination) {
    if (destination.kind() == Destination::Kind::None) return std::nullopt;
    return destination.text();
}

kuv::Binding<Key> destination_binding(const Scene& scene) {
    return {[scene] { return key_of(scene.destination.get()); },
            [scene] { return key_of(scene.destination.get_untracked()); },
            [scene](const Key& key) { scene.select_destination(Destination::of(key)); }};
}

// An item open in the details counts as the list's presented entry: going
// back closes it and leaves the destination as it is.
kuv::Binding<bool> opened_item_binding(const Scene& scene) {
    return kuv::PresenceBinding(kuv::Binding<std::optional<std::string>>::of(scene.selection));
}

} // namespace

kuv::AnyPieceBox planner_sidebar(const Scene& scene) {
    std::vector<kuv::NavSectionEntry<Key>> smart_lists;
    for (std::size_t position = 0; position < smart_list_count; ++position) {
        smart_lists.emplace_back(smart_list_row(scene, position));
    }
    std::vector<kuv::NavSectionEntry<Key>> tools;
    tools.emplace_back(Item(Key("organize"), localized_text("organize")).icon("stack"));
    tools.emplace_back(Item(Key("servers"), localized_text("servers")).icon("cloud"));
    if (const auto registry = settings_in_window()) {
        tools.emplace_back(Item(Key("settings"), registry->title));
        registry->has_navigation_entry = true;
    }
    auto sidebar = kuv::NavSidebar<Key>()
                       .section(localized_text("workspace"), std::move(smart_lists))
                       .dynamic_section(std::string(), [scene] { return list_rows(scene); })
                       .dynamic_section(localized_text("tags"), [scene] { return tag_rows(scene); })
                       .section(localized_text("tools"), std::move(tools))
                       .list_column(kuv::NavListColumn<Key>([scene] { return item_list_column(scene); }, item_list_width)
                                        .shown_for([](const Key& destination) { return !is_page(destination); })
                                        .detail_binding(opened_item_binding(scene)))
                       .fallback([scene](const Key& destination) { return destination_page(scene, destination); })
                       .selected_by(destination_binding(scene))
                       .title(localized_text("app_title"))
                       .rows_label(localized_text("sidebar"))
                       .sidebar_width(sidebar_width);
    return std::move(sidebar).boxed();
}

} // namespace ostrel
