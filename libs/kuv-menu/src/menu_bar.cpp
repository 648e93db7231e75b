/*
 * Prepares the application menu, publishes it, and arranges it into a native menu bar. Publishing
 * first ties the standard commands to their rows, then compares the result with the last published
 * model. If only action ids differ, the new handlers move to the ids already shown and the toolkit
 * is not called; otherwise stale handlers are dropped and the whole menu is sent. Arranging is a
 * separate step that fills the standard slots from overrides, from application menus with a
 * matching title, or from built-in rows.
 */
#include "menu_state.hpp"

#include <kuv/core/tree_ops.hpp>
#include <kuv/localization/lookup.hpp>
#include <kuv/menu/menu_actions.hpp>
#include <kuv/menu/menu_bar.hpp>
#include <kuv/menu/tree_ops.hpp>

#include <algorithm>
#include <array>

namespace kuv::menu {
namespace {

using detail::menu_state;

MenuItem role_item(MenuRole role, std::uint64_t action = 0) {
    MenuItem item;
    item.action = action;
    item.role = role;
    return item;
}

const char* title_key(StandardMenu slot) {
    switch (slot) {
    case StandardMenu::File: return "kuv_file";
    case StandardMenu::Edit: return "kuv_edit";
    case StandardMenu::View: return "kuv_view";
    // No title means this slot can be filled only by an override.
    case StandardMenu::Extra: return nullptr;
    case StandardMenu::Window: return "kuv_window";
    case StandardMenu::Help: return "kuv_help";
    }
    return nullptr;
}

// `nullopt` means the slot has no built-in menu and is left out, while an empty model still yields
// a menu with no rows, as Help does in layout 0.
std::optional<MenuModel> built_in_entries(StandardMenu slot, std::uint8_t layout) {
    switch (slot) {
    case StandardMenu::Edit:
        return MenuModel{role_item(MenuRole::Undo),  role_item(MenuRole::Redo),   MenuSeparator{},
                         role_item(MenuRole::Cut),   role_item(MenuRole::Copy),   role_item(MenuRole::Paste),
                         role_item(MenuRole::Delete), role_item(MenuRole::SelectAll)};
    case StandardMenu::View:
        return MenuModel{role_item(MenuRole::FullScreen)};
    case StandardMenu::Help: {
        MenuModel entries;
        if (layout == 0) return entries;
        entries.push_back(role_item(MenuRole::About, standard_command(StandardCommand::About)));
        if (const auto updates = standard_command(StandardCommand::CheckForUpdates))
            entries.push_back(role_item(MenuRole::CheckForUpdates, updates));
        return entries;
    }
    default:
        return std::nullopt;
    }
}

// The arrays are static, so the returned spans stay valid after the call.
std::span<const StandardMenu> trailing_slots(std::uint8_t layout) {
    static constexpr std::array<StandardMenu, 2> window_help{StandardMenu::Window, StandardMenu::Help};
    static constexpr std::array<StandardMenu, 2> extra_help{StandardMenu::Extra, StandardMenu::Help};
    static constexpr std::array<StandardMenu, 1> help{StandardMenu::Help};
    if (layout == 0) return window_help;
    if (layout == 2) return extra_help;
    return help;
}

void bind_preferences(MenuModel& model) {
    const auto preferences = standard_command(StandardCommand::Preferences);
    // An existing Preferences row is enough, even if it carries its own action; a row is added
    // only when the model has none.
    if (preferences == 0 || bind_first_preferences(model, preferences)) return;
    MenuItem item = role_item(MenuRole::Preferences, preferences);
    item.shortcut = Shortcut{.key = ",", .primary = true};
    // The new row goes at the end of the first submenu, after a separator, or at the top level if
    // the model has no submenu. Returning right after the move keeps `item` from being used twice.
    for (auto& entry : model) {
        if (auto* submenu = entry.submenu()) {
            submenu->entries.emplace_back(MenuSeparator{});
            submenu->entries.emplace_back(std::move(item));
            return;
        }
    }
    model.emplace_back(std::move(item));
}

void bind_help_commands(MenuModel& model) {
    const auto about = standard_command(StandardCommand::About);
    const auto updates = standard_command(StandardCommand::CheckForUpdates);
    if (about == 0 && updates == 0) return;
    // Passing zero for an unset command changes nothing, since only rows whose action is already
    // zero are written.
    const bool has_about = bind_role(model, MenuRole::About, about);
    const bool has_updates = bind_role(model, MenuRole::CheckForUpdates, updates);
    MenuModel missing;
    if (about != 0 && !has_about) missing.emplace_back(role_item(MenuRole::About, about));
    if (updates != 0 && !has_updates) missing.emplace_back(role_item(MenuRole::CheckForUpdates, updates));
    if (missing.empty()) return;
    const auto help_title = localization::localize("kuv_help");
    // Rows still missing are added only if the model has a Help menu of its own; otherwise they
    // are dropped here.
    for (auto& entry : model) {
        auto* submenu = entry.submenu();
        if (submenu && (submenu->standard == StandardMenu::Help || submenu->title == help_title)) {
            for (auto& item : missing) submenu->entries.push_back(std::move(item));
            return;
        }
    }
}

// Lets the handlers of `model` answer to the ids the toolkit shows.
void keep_published_ids(MenuModel& model, const MenuModel& published) {
    // Both models must have passed `same_shape`, because entries are paired by position and the
    // published one is dereferenced unchecked. If a row arrives with action 12 where 7 is shown,
    // the handler moves from 12 to 7 and the row takes 7.
    for (std::size_t i = 0; i < model.size(); ++i) {
        if (auto* item = model[i].item()) {
            const auto shown = published[i].item()->action;
            if (item->action == shown) continue;
            if (item->action != 0 && shown != 0) move_handler(item->action, shown);
            item->action = shown;
        } else if (auto* submenu = model[i].submenu()) {
            keep_published_ids(submenu->entries, published[i].submenu()->entries);
        }
    }
}

bool is_standard_command(std::uint64_t action) {
    const auto& commands = menu_state().standard_commands;
    return std::find(commands.begin(), commands.end(), action) != commands.end();
}

} // namespace

void publish(MenuModel model) {
    // Binding comes before the comparison because the stored model already contains the rows added
    // here; comparing the bare model would look like a change each time.
    bind_preferences(model);
    bind_help_commands(model);
    auto& menu = menu_state();
    // Copied so that no borrow is open when the cell is written below.
    const MenuModel published = *menu.published.borrow();
    // The recorded action list needs no update on this path, because the rows end up with the ids
    // it was collected from.
    if (same_shape(published, model)) {
        keep_published_ids(model, published);
        *menu.published.borrow() = std::move(model);
        return;
    }
    auto actions = collect_actions(model);
    std::vector<std::uint64_t> stale;
    for (const auto id : *menu.published_actions.borrow()) {
        // Standard commands outlive any single model, so their handlers stay even when no row
        // shows them.
        if (std::find(actions.begin(), actions.end(), id) == actions.end() && !is_standard_command(id))
            stale.push_back(id);
    }
    remove_handlers(stale);
    *menu.published_actions.borrow() = std::move(actions);
    *menu.published.borrow() = model;
    tree::set_app_menu(std::move(model));
}

void republish() {
    // The copy ends the borrow before `publish` uses the same cell. Running the stored model again
    // lets standard commands set since then add their missing rows.
    MenuModel copy = *menu_state().published.borrow();
    if (!copy.empty()) publish(std::move(copy));
}

MenuModel current_model() { return *menu_state().published.borrow(); }

// Moves the chosen entry out of its source list, so the caller can append whatever is left without
// showing a menu twice. Only the first override for a slot is taken.
std::optional<MenuEntry> standard_menu(StandardMenu slot, std::vector<MenuOverride>& overrides,
                                       MenuModel& application, std::uint8_t layout) {
    auto override = std::find_if(overrides.begin(), overrides.end(), [&](const auto& o) { return o.first == slot; });
    if (override != overrides.end()) {
        MenuEntry entry = std::move(override->second);
        overrides.erase(override);
        return entry;
    }
    const char* key = title_key(slot);
    if (!key) return std::nullopt;
    const auto title = localization::localize(key);
    auto named = std::find_if(application.begin(), application.end(), [&](const MenuEntry& entry) {
        const auto* submenu = entry.submenu();
        return submenu && titles_match(submenu->title, title);
    });
    if (named != application.end()) {
        MenuEntry entry = std::move(*named);
        application.erase(named);
        return entry;
    }
    auto entries = built_in_entries(slot, layout);
    if (!entries) return std::nullopt;
    return Submenu{title, std::move(*entries), std::nullopt};
}

// The bar runs File, Edit, View, the remaining application menus, the trailing slots, then
// overrides whose slot this layout does not use. With layout 0 and a model of Tools, File and a
// Help override, the result is File, Edit, View, Tools, Help: Edit and View are built in, and
// Window is left out as nothing supplies it.
MenuModel native_menu_model(std::uint8_t layout, MenuModel model) {
    std::vector<MenuOverride> overrides;
    MenuModel application;
    for (auto& entry : model) {
        const auto* submenu = entry.submenu();
        if (submenu && submenu->standard) {
            // Read before the move, since `submenu` points into `entry`.
            const auto slot = *submenu->standard;
            overrides.emplace_back(slot, std::move(entry));
        } else {
            application.push_back(std::move(entry));
        }
    }
    MenuModel bar;
    for (const auto slot : {StandardMenu::File, StandardMenu::Edit, StandardMenu::View}) {
        if (auto entry = standard_menu(slot, overrides, application, layout)) bar.push_back(std::move(*entry));
    }
    // Filled before the application menus are appended, because a trailing slot may still claim
    // one of them by title.
    MenuModel trailing;
    for (const auto slot : trailing_slots(layout)) {
        if (auto entry = standard_menu(slot, overrides, application, layout)) trailing.push_back(std::move(*entry));
    }
    for (auto& entry : application) bar.push_back(std::move(entry));
    for (auto& entry : trailing) bar.push_back(std::move(entry));
    for (auto& [slot, entry] : overrides) bar.push_back(std::move(entry));
    return bar;
}

} // namespace kuv::menu
