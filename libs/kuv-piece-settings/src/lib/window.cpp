// The settings window and the ways to it: the Preferences command, routes
// and deep links, and what the installation registers for them.
#include "settings_state.hpp"

#include <kuv/piece-settings/window.hpp>

#include <kuv/base/log.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/window/windows.hpp>

#include <string>
#include <utility>

namespace kuv::settings {

namespace {

constexpr std::string_view preferences_window_id = "kuv.preferences";

bool has_app_menu() { return tree::capability(Cap::AppMenu) != SupportLevel::Unsupported; }

// The default window description with the registry's title as it reads now.
AppConfig settings_window_description(const SettingsRegistry& registry) {
    AppConfig description;
    description.title = registry.title.get_untracked();
    return description;
}

SharedContentBuilder content_of(std::function<AnyPieceBox()> build) {
    return std::make_shared<const std::function<void(NodeId)>>(
        [build = std::move(build)](NodeId root) { std::move(*build()).mount(root); });
}

bool is_visible_group(const SettingsRegistry& registry, const std::string& segment) {
    return visible_group(registry, segment) != nullptr;
}

// A route record whose other operations answer nothing.
NavHost route_record(std::function<bool(const std::string&)> segment, std::function<bool(const std::string&)> pending,
                     std::function<bool()> enabled) {
    NavHost host;
    host.navigate = std::move(segment);
    host.push = std::move(pending);
    host.is_enabled = std::move(enabled);
    host.back = [] { return false; };
    host.current_segment = [] { return std::string(); };
    host.path = [] { return std::vector<std::string>(); };
    host.priority = [] { return std::uint64_t{0}; };
    return host;
}

} // namespace

bool open() {
    const auto registry = installed_registry();
    if (!registry) {
        log::warn("kuv_piece_settings", "kuv-piece-settings: open() before Preferences::install()");
        return false;
    }
    if (!registry->in_app) return open_preferences();
    if (!nav::apply_route("settings")) show_settings_window(registry);
    return true;
}

bool open_page(std::string_view path) {
    const auto registry = installed_registry();
    if (!registry) return false;
    const std::string segment(path.substr(0, path.find('/')));
    if (segment == "about") return open_about();
    if (!is_visible_group(*registry, segment)) return false;
    if (!registry->in_app) {
        registry->selected_group.set(segment);
        return open_preferences();
    }
    const std::string route = nav::current_route().value_or(std::string());
    const bool shown = route == "settings" || route.starts_with("settings/");
    const bool opened = shown || open();
    registry->page_path.set({SettingsPage{segment}});
    return opened;
}

void show_settings_window(const std::shared_ptr<SettingsRegistry>& registry) {
    // One already open is brought forward with its page; a new one starts at the top.
    if (!windows::find(preferences_window_id)) registry->page_path.set({});
    AppConfig description = settings_window_description(*registry).with_id(std::string(preferences_window_id));
    description.attached = 1;
    windows::open_window(description, [registry](NodeId root) { std::move(*settings_screen(registry, true)).mount(root); });
}

namespace detail {

void register_surfaces(const std::shared_ptr<SettingsRegistry>& registry, double width, double height) {
    if (registry->in_app) {
        if (!has_app_menu()) return;
        windows::register_preferences(settings_window_description(*registry),
                                      content_of([registry] { return settings_screen(registry, true); }));
        return;
    }
    AppConfig description = settings_window_description(*registry);
    description.default_size = {width, height};
    // Not fitted to its content: that is only the first page, and a later,
    // taller page would show in the first page's height.
    // The group list is a native panel where the toolkit has preference
    // windows; it then adds its pages to the window.
    description.attached = kPreferencesDialogWindow;
    windows::register_preferences(std::move(description), content_of([registry] { return settings_group_list(registry); }));
}

void register_routes(const std::shared_ptr<SettingsRegistry>& registry) {
    if (registry->in_app && !has_app_menu()) {
        // The application shows its own entry; until it does, the routes open a window.
        nav::register_back_handler(route_record(
            [registry](const std::string& segment) {
                if (segment == "about") return open_about();
                if (segment == "settings") {
                    show_settings_window(registry);
                    return true;
                }
                if (!is_visible_group(*registry, segment)) return false;
                show_settings_window(registry);
                registry->page_path.set({SettingsPage{segment}});
                return true;
            },
            [registry](const std::string& segment) {
                if (!is_visible_group(*registry, segment)) return false;
                registry->page_path.set({SettingsPage{segment}});
                return true;
            },
            [registry] { return !registry->has_navigation_entry; }));
        return;
    }
    const auto always = [] { return true; };
    nav::register_host(route_record(
        [registry](const std::string& segment) {
            if (segment == "about") return open_about();
            if (segment == "settings") return open_preferences();
            return is_visible_group(*registry, segment) && open_page(segment);
        },
        [](const std::string& segment) { return segment == "settings" && open_preferences(); }, always));
    nav::register_host(route_record([](const std::string&) { return false; },
                                    [registry](const std::string& segment) {
                                        return is_visible_group(*registry, segment) && open_page(segment);
                                    },
                                    always));
}

} // namespace detail

} // namespace kuv::settings
