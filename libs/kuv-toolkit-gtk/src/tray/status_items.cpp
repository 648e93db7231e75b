/*
 * Keeps a per-thread list of exported tray items and brings it in line with the specs given on
 * each call, by removing, updating or adding entries. Events travel the other way: the sink posts
 * a copy to the main loop, where the item is looked up again by id and the event is turned into a
 * quit, a menu action or a delivered event. Since the list is thread-local, items must be shown
 * and queried on the thread that runs the main loop; another thread would find its own empty list.
 */
#include "status_items.hpp"

#include <kuv/base/log.hpp>
#include <kuv/base/overloaded.hpp>
#include <kuv/menu/menu_actions.hpp>
#include <kuv/platform-linux/tray_service.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>
#include <kuv/window/windows.hpp>

#include <algorithm>
#include <memory>

namespace kuv::gtk::tray {
namespace {

constexpr std::string_view tray_log_target = "kuv_toolkit_gtk::shell::tray";

struct TrayEntry {
    std::unique_ptr<dbus::TrayService> service;  // dropping it takes the item off the bus
    StatusItemSpec spec;
    // Matches the menu last handed to the service: a click brings only an entry id, which is
    // looked up here.
    std::vector<TrayAction> actions;
    dbus::Connection connection;
};

std::vector<TrayEntry>& status_items() {
    static thread_local std::vector<TrayEntry> items;
    return items;
}

// The pointer leads into the vector, so it holds only until an entry is added or erased; null when
// no entry has the id.
TrayEntry* entry_of(const std::string& id) {
    auto& items = status_items();
    const auto found = std::ranges::find(items, id, [](const TrayEntry& entry) { return entry.spec.id; });
    return found != items.end() ? &*found : nullptr;
}

std::string describe(const TrayEvent& event) {
    return std::visit(Overloaded{
                          [](const TrayEvent::Activate& e) { return fmt::format("Activate {{ x: {}, y: {} }}", e.x, e.y); },
                          [](const TrayEvent::SecondaryActivate& e) {
                              return fmt::format("SecondaryActivate {{ x: {}, y: {} }}", e.x, e.y);
                          },
                          [](const TrayEvent::ContextMenu& e) { return fmt::format("ContextMenu {{ x: {}, y: {} }}", e.x, e.y); },
                          [](const TrayEvent::Scroll& e) {
                              return fmt::format("Scroll {{ delta: {}, horizontal: {} }}", e.delta, e.horizontal);
                          },
                          [](const TrayEvent::MenuItem& e) { return fmt::format("MenuItem {{ id: {} }}", e.id); },
                      },
                      event.action);
}

void on_event(const std::string& id, const TrayEvent& event) {
    const auto resolved = resolve_event(id, event);
    // An event that asks for nothing ends here, before the log line, so scrolls and the like leave
    // no trace in it.
    if (!resolved) return;
    log::debug(tray_log_target, "gtk: status item {} event {}", id, describe(event));
    // Quit is told by its kind and tested first, since its action is 0 and names nothing to
    // dispatch.
    if (resolved->kind == TrayAction::Kind::QuitCommand) windows::quit();
    else if (resolved->activation) menu::dispatch_action(resolved->action);
    else deliver_event(no_target, ev::Action{resolved->action});
}

// Runs on the connection's reader thread: only the id crosses to the main loop.
dbus::TrayEventSink event_sink(const std::string& id) {
    // Both id and event are captured by value: the idle callback runs after the sink has returned,
    // when the references it was given may no longer hold.
    return [id](const TrayEvent& event) { idle_add_once([id, event] { on_event(id, event); }); };
}

// Sends what changed between the shown spec and the new one.
void update(TrayEntry& entry, const StatusItemSpec& spec, std::vector<dbus::MenuItem> menu,
            std::vector<TrayAction> actions) {
    // A reference, not a copy: the assignment to entry.spec has to stay the last step, or every
    // comparison below would find the two specs equal and send nothing.
    const StatusItemSpec& shown = entry.spec;
    dbus::TrayService& service = *entry.service;
    if (shown.menu != spec.menu) {
        (void)service.set_menu(std::move(menu));
        // Replaced together with the menu, because the ids in both come from the same numbering.
        // With an equal menu the old table still fits.
        entry.actions = std::move(actions);
    }
    // The monochrome flag counts as an icon change because it alters the pixels drawn from an
    // asset.
    if (shown.icon != spec.icon || shown.monochrome != spec.monochrome) {
        TrayIcon icon = status_icon(spec);
        (void)service.set_icon(std::move(icon.name), std::move(icon.pixmaps));
    }
    if (shown.title != spec.title) (void)service.set_title(spec.title.empty() ? spec.tooltip : spec.title);
    if (shown.tooltip != spec.tooltip) (void)service.set_tooltip(spec.tooltip);
    entry.spec = spec;
}

// Either failure returns before the entry is stored, so the id stays unknown and the next
// show_status_items comes back here to try again.
void add(const StatusItemSpec& spec, std::vector<dbus::MenuItem> menu, std::vector<TrayAction> actions) {
    auto connection = dbus::Connection::session();
    if (!connection) {
        log::warn(tray_log_target, "gtk: no session bus for status item {}: {}", spec.id, connection.error().display());
        return;
    }
    auto service = dbus::TrayService::start(*connection, tray_fields(spec), std::move(menu), event_sink(spec.id));
    if (!service) {
        log::warn(tray_log_target, "gtk: status item {} not shown: {}", spec.id, service.error().display());
        return;
    }
    // The name has to be read before the next line moves the service into the entry.
    log::debug(tray_log_target, "gtk: status item {} on {}", spec.id, (*service)->service_name());
    status_items().push_back({std::move(*service), spec, std::move(actions), std::move(*connection)});
}

} // namespace

void show_status_items(const std::vector<StatusItemSpec>& specs) {
    // With a and b shown and specs for b and c, a is erased here, b is compared below and c is
    // added. An empty list of specs removes every item.
    std::erase_if(status_items(), [&](const TrayEntry& entry) {
        return std::ranges::none_of(specs, [&](const StatusItemSpec& spec) { return spec.id == entry.spec.id; });
    });
    for (const StatusItemSpec& spec : specs) {
        // Numbering starts afresh for each item; ids need to be unique only within one menu,
        // because a click is resolved by the item's id as well.
        std::int32_t next_id = 1;
        std::vector<TrayAction> actions;
        std::vector<dbus::MenuItem> menu = tray_menu_items(spec.menu, next_id, actions);
        if (TrayEntry* entry = entry_of(spec.id)) {
            // An equal spec causes no bus traffic; the menu just built is dropped.
            if (entry->spec != spec) update(*entry, spec, std::move(menu), std::move(actions));
        } else {
            add(spec, std::move(menu), std::move(actions));
        }
    }
}

std::optional<ResolvedEvent> resolve_event(const std::string& id, const TrayEvent& event) {
    const TrayEntry* entry = entry_of(id);
    if (!entry) return std::nullopt;
    if (const auto* clicked = std::get_if<TrayEvent::MenuItem>(&event.action)) {
        // Entries left out of the table, such as submenus and separators, have no row and so
        // resolve to nothing.
        const auto row = std::ranges::find(entry->actions, clicked->id, &TrayAction::id);
        if (row == entry->actions.end()) return std::nullopt;
        return ResolvedEvent{row->kind, row->action, false};
    }
    if (std::holds_alternative<TrayEvent::Activate>(event.action) && entry->spec.activate)
        return ResolvedEvent{TrayAction::Kind::MenuAction, *entry->spec.activate, true};
    // Reached by secondary activation, context menu and scroll events, and by a plain activation
    // when the item has no action for it.
    return std::nullopt;
}

std::optional<std::string> status_item_bus_name(const std::string& id) {
    const TrayEntry* entry = entry_of(id);
    return entry ? std::optional(entry->service->service_name()) : std::nullopt;
}

bool status_watcher_present() {
    const auto connection = dbus::Connection::session();
    return connection && dbus::watcher_present(*connection);
}

bool status_items_on_desktop() {
    // Asks over each item's own connection and stops at the first with a watcher; with no items
    // the answer is false without a bus call.
    return std::ranges::any_of(status_items(),
                               [](const TrayEntry& entry) { return dbus::watcher_present(entry.connection); });
}

} // namespace kuv::gtk::tray
