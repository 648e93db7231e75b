/*
 * Turns the framework's menu entries into GTK menu models, the actions behind their rows, and
 * application accelerators. `build_menu_model` walks the entries, nests submenus and cuts sections
 * at separators. A row with an action id adds an action to the caller's group, which delivers
 * `ev::Action` when activated; a row without one falls back to its role's GTK action. Rows, group
 * actions and accelerators meet through strings built from `menu_action_name`, so the group must
 * be inserted on a widget under `kMenuActionPrefix` for the rows to reach it.
 */
#include "images/button_content.hpp"

#include <kuv/core/node_id.hpp>
#include <kuv/spec/assets.hpp>
#include <kuv/spec/symbol.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/menus.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <array>
#include <cctype>
#include <fmt/format.h>

namespace kuv::gtk {
namespace {

struct RoleEntry {
    std::string_view title;
    const char* gtk_action;  // null: the row is left out without an action id
};

// Indexed by `MenuRole`.
constexpr std::array<RoleEntry, 15> kRoles{{
    {"Cut", "clipboard.cut"},
    {"Copy", "clipboard.copy"},
    {"Paste", "clipboard.paste"},
    {"Select All", "selection.select-all"},
    {"Undo", "text.undo"},
    {"Redo", "text.redo"},
    {"Delete", nullptr},
    {"About", nullptr},
    {"Quit", "app.quit"},
    {"Preferences", nullptr},
    {"Minimize", "window.minimize"},
    {"Close", "window.close"},
    {"Full Screen", nullptr},
    {"New Window", nullptr},
    {"Check for Updates\u2026", nullptr},
}};

// Null for an absent role and for a value past the table's end, so a `MenuRole` of 15 or more gets
// no title and no action.
const RoleEntry* role_entry(std::optional<MenuRole> role) {
    if (!role) return nullptr;
    const auto index = static_cast<std::size_t>(*role);
    return index < kRoles.size() ? &kRoles[index] : nullptr;
}

std::string row_label(const MenuItem& item) {
    if (!item.title.empty()) return item.title;
    if (const auto* entry = role_entry(item.role)) return std::string(entry->title);
    return {};
}

// A symbol as the theme's icon for it; a named image as a file icon, its
// SVG first, then any image format. An icon that resolves to nothing adds none.
GObjectPtr<GIcon> row_icon(const ItemIcon& icon) {
    if (const auto* symbol = std::get_if<IconSymbol>(&icon)) {
        const auto known = symbol_from_code(symbol->code);
        const auto themed = known ? images::themed_symbol_icon(*known) : std::nullopt;
        return themed ? GObjectPtr<GIcon>::adopt(g_themed_icon_new(themed->c_str())) : GObjectPtr<GIcon>{};
    }
    // `std::get` throws when the variant holds something else, so a further kind of icon needs its
    // own branch above this line.
    const auto& file = std::get<IconFile>(icon);
    if (file.path.empty()) return {};
    auto path = find_svg_asset(file.path);
    if (!path) path = find_image_asset(file.path);
    if (!path) return {};
    auto gfile = GObjectPtr<GFile>::adopt(g_file_new_for_path(path->c_str()));
    return GObjectPtr<GIcon>::adopt(g_file_icon_new(gfile.get()));
}

void set_row_icon(GMenuItem* row, const std::optional<ItemIcon>& icon) {
    if (!icon) return;
    if (const auto gicon = row_icon(*icon)) g_menu_item_set_icon(row, gicon.get());
}

// A second item with the same id replaces the first one's action in the group, so the last item's
// enabled flag and check state then hold for both rows.
void add_row_action(const MenuItem& item, GSimpleActionGroup* group) {
    const auto name = menu_action_name(item.action);
    GSimpleAction* action =
        item.check_state ? g_simple_action_new_stateful(name.c_str(), nullptr, g_variant_new_boolean(*item.check_state))
                         : g_simple_action_new(name.c_str(), nullptr);
    // Drops the reference from creation on return; the group keeps its own once the action is
    // added.
    auto owned = GObjectPtr<GSimpleAction>::adopt(action);
    g_simple_action_set_enabled(action, item.enabled);
    // The shown mark changes only when the framework rebuilds the menu.
    if (item.check_state) connect<void(GSimpleAction*, GVariant*)>(action, "change-state", [](GSimpleAction*, GVariant*) {});
    // Captures the id alone, so the handler does not depend on `item` living as long as the menu.
    // With a handler connected, GSimpleAction skips its built-in toggling of a boolean state.
    connect<void(GSimpleAction*, GVariant*)>(action, "activate", [id = item.action](GSimpleAction*, GVariant*) {
        deliver_event(no_target, ev::Action{id});
    });
    g_action_map_add_action(G_ACTION_MAP(group), G_ACTION(action));
}

// An action id wins over the role, which then supplies at most the title. With id 0, a role such
// as About has no GTK action, and the null result makes the caller leave the row out.
GObjectPtr<GMenuItem> item_row(const MenuItem& item, GSimpleActionGroup* group) {
    const auto label = row_label(item);
    if (item.action != 0) {
        add_row_action(item, group);
        const auto detailed = fmt::format("{}.{}", kMenuActionPrefix, menu_action_name(item.action));
        auto row = GObjectPtr<GMenuItem>::adopt(g_menu_item_new(label.c_str(), detailed.c_str()));
        if (item.shortcut) g_menu_item_set_attribute(row.get(), "accel", "s", accel_text(*item.shortcut).c_str());
        set_row_icon(row.get(), item.icon);
        return row;
    }
    const auto* role = role_entry(item.role);
    if (!role || !role->gtk_action) return {};
    return GObjectPtr<GMenuItem>::adopt(g_menu_item_new(label.c_str(), role->gtk_action));
}

// A section is appended only once it holds a row, so leading or repeated
// separators leave no empty section behind.
void close_section(GMenu* menu, GObjectPtr<GMenu>& section) {
    // For row, separator, separator, row, the first separator appends the section and opens a new
    // one; the second finds that one empty and returns, so it is reused for the last row.
    if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) == 0) return;
    g_menu_append_section(menu, nullptr, G_MENU_MODEL(section.get()));
    // Without a fresh section, later rows would join the one already appended, above the
    // separator.
    section = GObjectPtr<GMenu>::adopt(g_menu_new());
}

std::string accel_key_text(std::string_view key) {
    if (key == "Enter" || key == "Return") return "Return";
    if (key == "Space") return "space";
    if (key == "Delete" || key == "Backspace") return "Delete";
    // Longer names pass unchanged, so they must already be GDK key names, such as F5. A character
    // of several UTF-8 bytes also leaves here.
    if (key.size() != 1) return std::string(key);
    // `std::isalnum` is undefined for negative values, which a plain `char` may hold.
    const auto c = static_cast<unsigned char>(key.front());
    if (std::isalnum(c)) return std::string(key);
    // Accelerator strings name punctuation by key, so "," becomes "comma".
    const char* name = gdk_keyval_name(gdk_unicode_to_keyval(c));
    return name ? name : std::string(key);
}

} // namespace

std::string menu_action_name(std::uint64_t action) { return fmt::format("a{}", action); }

std::string_view role_default_title(MenuRole role) {
    const auto* entry = role_entry(role);
    return entry ? entry->title : std::string_view{};
}

std::optional<std::string_view> role_gtk_action(MenuRole role) {
    const auto* entry = role_entry(role);
    if (!entry || !entry->gtk_action) return std::nullopt;
    return entry->gtk_action;
}

// Submenus add their actions to the same `group`, so action ids share one namespace across the
// whole tree. Rows go into sections, not straight into the menu.
GObjectPtr<GMenu> build_menu_model(const MenuModel& entries, GSimpleActionGroup* group) {
    auto menu = GObjectPtr<GMenu>::adopt(g_menu_new());
    auto section = GObjectPtr<GMenu>::adopt(g_menu_new());
    for (const auto& entry : entries) {
        if (const auto* submenu = entry.submenu()) {
            auto nested = build_menu_model(submenu->entries, group);
            // Appended even when the nested menu came out empty.
            g_menu_append_submenu(section.get(), submenu->title.c_str(), G_MENU_MODEL(nested.get()));
        } else if (const auto* item = entry.item()) {
            if (auto row = item_row(*item, group)) g_menu_append_item(section.get(), row.get());
        } else {
            close_section(menu.get(), section);
        }
    }
    // The last rows have no separator after them; without this call they would be lost.
    close_section(menu.get(), section);
    return menu;
}

// Primary and shift with the key "s" give "<Primary><Shift>s".
std::string accel_text(const Shortcut& shortcut) {
    std::string text;
    if (shortcut.primary) text += "<Primary>";
    if (shortcut.shift) text += "<Shift>";
    if (shortcut.alt) text += "<Alt>";
    if (shortcut.control) text += "<Control>";
    return text + accel_key_text(shortcut.key);
}

// Uses the same prefix and name as `item_row`, so the key triggers the action behind the row.
// Items with id 0 are passed over because they have no action in the group. Setting accelerators
// replaces earlier ones for that action, so an id listed twice keeps the last shortcut.
void register_menu_accels(GtkApplication* application, const MenuModel& entries) {
    for (const auto& entry : entries) {
        if (const auto* submenu = entry.submenu()) {
            register_menu_accels(application, submenu->entries);
        } else if (const auto* item = entry.item(); item && item->shortcut && item->action != 0) {
            const auto detailed = fmt::format("{}.{}", kMenuActionPrefix, menu_action_name(item->action));
            const auto accel = accel_text(*item->shortcut);
            const char* accels[] = {accel.c_str(), nullptr};
            gtk_application_set_accels_for_action(application, detailed.c_str(), accels);
        }
    }
}

} // namespace kuv::gtk
