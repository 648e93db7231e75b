// The application's menu bar: one `GtkPopoverMenuBar` below the main
// window's header bar, with one "kuvmenu" action group on every window of
// the application, replaced whole at each publication.
#include "focus_before_menu.hpp"
#include "menus_private.hpp"

#include "../lib/per_thread.hpp"
#include "../shell/shell_state.hpp"
#include "../tree/accessible_name.hpp"

#include <kuv/core/node_id.hpp>
#include <kuv/menu/menu_bar.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/menus.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <algorithm>
#include <vector>

namespace kuv::gtk::detail {
namespace {

constexpr std::uint8_t kMenuBarLayout = 1;
constexpr const char* kPreferencesAction = "preferences";

struct MenuBarState {
    GObjectPtr<GSimpleActionGroup> actions;
    WeakRef<GtkWidget> menu_bar;
    // Applications whose later windows get the menu's actions too.
    std::vector<WeakRef<GtkApplication>> watched;
};

MenuBarState& menu_bar_state() { return per_thread<MenuBarState>(); }

// The first Preferences row with an action, depth first.
std::uint64_t preferences_action(const MenuModel& entries) {
    for (const auto& entry : entries) {
        if (const auto* submenu = entry.submenu()) {
            if (const auto found = preferences_action(submenu->entries)) return found;
        } else if (const auto* item = entry.item(); item && item->role == MenuRole::Preferences && item->action != 0) {
            return item->action;
        }
    }
    return 0;
}

void set_preferences_action(GtkApplication* application, std::uint64_t action) {
    g_action_map_remove_action(G_ACTION_MAP(application), kPreferencesAction);
    if (action == 0) return;
    auto preferences = GObjectPtr<GSimpleAction>::adopt(g_simple_action_new(kPreferencesAction, nullptr));
    connect<void(GSimpleAction*, GVariant*)>(preferences.get(), "activate", [action](GSimpleAction*, GVariant*) {
        deliver_event(no_target, ev::Action{action});
    });
    g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(preferences.get()));
}

void insert_actions(GtkApplication* application, GSimpleActionGroup* group) {
    for (GList* at = gtk_application_get_windows(application); at; at = at->next)
        gtk_widget_insert_action_group(GTK_WIDGET(at->data), kMenuActionPrefix, G_ACTION_GROUP(group));
    auto& watched = menu_bar_state().watched;
    std::erase_if(watched, [](const auto& weak) { return !weak.get(); });
    if (std::any_of(watched.begin(), watched.end(), [&](const auto& weak) { return weak.is(application); })) return;
    watched.emplace_back(application);
    // Accelerators reach a menu's actions only from windows that carry them.
    connect<void(GtkApplication*, GtkWindow*)>(application, "window-added", [](GtkApplication*, GtkWindow* window) {
        if (const auto& actions = menu_bar_state().actions)
            gtk_widget_insert_action_group(GTK_WIDGET(window), kMenuActionPrefix, G_ACTION_GROUP(actions.get()));
    });
}

// The bar sits in the window's column of top bars, below the header bar
// when the header bar is there.
void place_menu_bar(GtkWindow* window, GMenuModel* model) {
    auto& state = menu_bar_state();
    if (auto old = state.menu_bar.get(); old && gtk_widget_get_parent(old.get()))
        gtk_box_remove(GTK_BOX(gtk_widget_get_parent(old.get())), old.get());
    state.menu_bar = {};
    const auto shell = window_shell_for(window);
    auto column = shell ? shell->top_bars.get() : GObjectPtr<GtkWidget>{};
    if (!column) return;
    GtkWidget* bar = gtk_popover_menu_bar_new_from_model(model);
    // The application's menus: GTK 4.8 would name the bar by its class.
    if (const char* application = g_get_application_name()) set_accessible_name(bar, application);
    keep_focus_among_menu_items(bar);
    auto header = shell->header_bar.get();
    const bool below_header = header && gtk_widget_get_parent(header.get()) == column.get();
    gtk_box_insert_child_after(GTK_BOX(column.get()), bar, below_header ? header.get() : nullptr);
    give_focus_back_when_menus_close(window, bar);
    state.menu_bar = WeakRef<GtkWidget>(bar);
}

} // namespace

void install_app_menu(GtkWidget* root, MenuModel published) {
    const MenuModel entries = menu::native_menu_model(kMenuBarLayout, std::move(published));
    GtkRoot* native_root = root ? gtk_widget_get_root(root) : nullptr;
    if (!native_root || !GTK_IS_WINDOW(native_root)) return;
    GtkWindow* window = GTK_WINDOW(native_root);
    GtkApplication* application = gtk_window_get_application(window);
    if (!application) return;

    auto group = GObjectPtr<GSimpleActionGroup>::adopt(g_simple_action_group_new());
    auto model = build_menu_model(entries, group.get());
    insert_actions(application, group.get());
    menu_bar_state().actions = std::move(group);
    register_menu_accels(application, entries);
    set_preferences_action(application, preferences_action(entries));
    place_menu_bar(window, G_MENU_MODEL(model.get()));
}

} // namespace kuv::gtk::detail
