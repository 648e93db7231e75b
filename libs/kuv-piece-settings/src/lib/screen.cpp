// The settings screen: a navigation stack whose root page lists the About
// entry and the groups, and the group list of the separate settings window.
#include "page_parts.hpp"

#include <kuv/piece-settings/about.hpp>
#include <kuv/piece-settings/pages.hpp>
#include <kuv/piece-settings/panel.hpp>
#include <kuv/piece-settings/window.hpp>
#include <kuv/ambient/appearance.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/decoration.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/image.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/nav_stack.hpp>
#include <kuv/pieces/scroll.hpp>
#include <kuv/pieces/toolbar.hpp>
#include <kuv/spec/font.hpp>
#include <kuv/window/windows.hpp>

#include <kuv/localization-ui/localized_text.hpp>

#include <utility>

namespace kuv::settings {

namespace {

Label secondary(Label text) { return std::move(text).color(Color::role(PaletteRole::SecondaryText)); }

// The three parts of the line are always present: without an icon an empty piece takes its place,
// and without a version line the label is empty.
AnyPieceBox about_entry(const std::shared_ptr<SettingsRegistry>& registry, const AboutInfo& about) {
    AnyPieceBox icon = about.icon ? erase(Image(ImageSource(*about.icon)) | frame(48.0, 48.0) | corner_radius(10.0))
                                  : detail::empty_piece();
    auto name = label(shown_name(about))
                    .font(TextFont::named(6))
                    .weight(FontWeight::Bold);
    auto version = secondary(label(version_line(about).value_or(std::string())).font(TextFont::named(8)));
    // A default SettingsPage stands for About on the page path, while group pages are pushed with
    // the group's id. The push only changes the path; the stack in settings_screen shows the page.
    auto entry = row(group(std::move(icon), column(group(std::move(name), std::move(version)), 2.0),
                           secondary(label(std::string("\u203A")).font(TextFont::named(6)))),
                     12.0) |
                 fill(FillAxis::Horizontal) |
                 on_tap([registry] { registry->page_path.update([](auto& path) { path.push_back(SettingsPage{}); }); }) |
                 id("settings_about");
    return detail::plain_section(erase(std::move(entry)));
}

// The root page's items: the About entry, the groups offered as sub-pages,
// then the others: one group's sections in place, or a row per group.
PieceGroup root_items(const std::shared_ptr<SettingsRegistry>& registry) {
    PieceGroup items;
    if (registry->about) items.push_back(about_entry(registry, *registry->about));
    // These pointers refer into registry->groups and are used only within this call, so the groups
    // must not change while the items are built.
    std::vector<const SettingsGroup*> others;
    for (const SettingsGroup& each : registry->groups) {
        if (!each.is_visible()) continue;
        if (each.subpage) {
            items.push_back(detail::plain_section(subpage_row(registry, each)));
        } else {
            others.push_back(&each);
        }
    }
    // A lone group is shown in place, since a list of one entry would only add a tap. With visible
    // groups A and B the page gets a section of two rows; hide B and A's sections appear directly.
    // A group with dynamic sections keeps its row even when alone.
    if (others.size() == 1 && !others.front()->dynamic_sections) {
        const SettingsGroup& only = *others.front();
        for (const SettingsSection& section : only.sections) {
            // A section that yields no piece is left out.
            if (auto piece = section_piece(registry, section)) items.push_back(std::move(*piece));
        }
        if (only.content) items.push_back((*only.content)());
    } else if (!others.empty()) {
        PieceGroup rows;
        for (const SettingsGroup* each : others) rows.push_back(subpage_row(registry, *each));
        items.push_back(detail::plain_section(std::move(rows)));
    }
    return items;
}

// The window is looked up when the button is pressed, and nothing happens if none is open. The id
// must equal preferences_window_id in window.cpp.
ToolbarItem done_item() {
    return ToolbarItem::button("settings_done", localized(localization::LocalizedText("kuv_settings_done")), [] {
        if (const auto window = windows::find("kuv.preferences")) windows::dismiss(*window);
    });
}

} // namespace

AnyPieceBox settings_screen(const std::shared_ptr<SettingsRegistry>& registry, bool in_window) {
    AnyPieceBox root = erase(scroll(erase(column(root_items(registry)) | padding(16.0) | fill(FillAxis::Horizontal) |
                                          id("settings_root"))));
    // The stack works on the registry's own page path, so a change made by a route, a tap or
    // open_subpage moves this screen too.
    auto stack = NavStack<SettingsPage>(registry->page_path, std::move(root))
                     .title(registry->title)
                     .page_view([registry](const SettingsPage& page) { return settings_subpage(registry, page); });
    if (in_window) stack = std::move(stack).toolbar(std::vector<ToolbarItem>{done_item()});
    return erase(Piece(std::move(stack)) | id("settings_stack"));
}

AnyPieceBox settings_group_list(const std::shared_ptr<SettingsRegistry>& registry) {
    const SettingsGroup* first = nullptr;
    for (const SettingsGroup& each : registry->groups) {
        if (each.is_visible()) {
            first = &each;
            break;
        }
    }
    // With no visible group there is nothing to select or show.
    if (!first) return detail::empty_piece();
    // A selection that names no visible group is moved to the first one before the panel or
    // show_selected reads it.
    if (!visible_group(*registry, registry->selected_group.get_untracked())) registry->selected_group.set(first->id);
    if (toolkit_name() == "gtk") return panel_piece(registry);
    // Toolkits without native preference pages show the stacked screen: at
    // the top, or at a group chosen by a route, also while it is open.
    const auto show_selected = [registry, first_id = first->id](const std::string& id) {
        std::vector<SettingsPage> path;
        // With "general" first, choosing "sync" gives a path of one page, and choosing "general"
        // gives an empty path, which is the root page. The path is replaced as a whole, so deeper
        // pages are closed.
        if (id != first_id && visible_group(*registry, id)) path.push_back(SettingsPage{id});
        registry->page_path.set(std::move(path));
    };
    // The current selection is applied by hand; the registration after it takes care of later
    // ones.
    show_selected(registry->selected_group.get_untracked());
    detail::on_later_values<std::string>(registry->selected_group, show_selected);
    return settings_screen(registry, true);
}

} // namespace kuv::settings
