/*
 * Keeps what the standard Preferences and About commands open, and opens it on request from a menu
 * or from code. Registering stores the content in the thread's registry, creates the menu command
 * once and publishes the menu again. The command handlers hold no content themselves: they call
 * the open functions, which read the registration of that moment.
 */
#include "window_registry_private.hpp"

#include <kuv/base/log.hpp>
#include <kuv/menu/menu_actions.hpp>
#include <kuv/menu/menu_bar.hpp>

namespace kuv {
namespace {

using windows::detail::registry;

constexpr std::string_view kLogTarget = "kuv_core::windows";
constexpr std::string_view kPreferencesId = "kuv.preferences";

} // namespace

namespace windows {

void register_preferences(AppConfig description, SharedContentBuilder content) {
    *registry().preferences.borrow() = windows::detail::PreferencesRegistration{std::move(description), std::move(content)};
    // A second registration replaces the content above but keeps the command id, so menus that
    // hold the id stay valid.
    if (!registry().preferences_command) {
        registry().preferences_command = menu::register_handler([] { open_preferences(); });
        menu::set_standard_command(menu::StandardCommand::Preferences, *registry().preferences_command);
    }
    // A menu published before the registration takes the command now.
    menu::republish();
}

void register_about(std::shared_ptr<const std::function<void()>> opener) {
    auto previous = std::exchange(*registry().about.borrow(), std::move(opener));
    if (!registry().about_command) {
        registry().about_command = menu::register_handler([] { open_about(); });
        menu::set_standard_command(menu::StandardCommand::About, *registry().about_command);
    }
    menu::republish();
    // `previous` is dropped here, after the slot was released.
}

} // namespace windows

bool open_preferences() {
    // Copied out, so that the list slot is free again while the window is opened and its content
    // built.
    std::optional<windows::detail::PreferencesRegistration> registration = *registry().preferences.borrow();
    if (!registration) {
        log::warn(kLogTarget, "open_preferences without register_preferences — ignored");
        return false;
    }
    auto description = std::move(registration->description);
    // The fixed id replaces whatever id the registered description had.
    description.window_id = std::string(kPreferencesId);
    // A registered kind of attached window is kept.
    if (description.attached == 0) description.attached = 1;
    // The builder given to the window runs once; sharing the content lets the next opening use it
    // again.
    windows::open_window(description, [content = registration->content](NodeId root) { (*content)(root); });
    return true;
}

bool open_about() {
    const auto opener = *registry().about.borrow();
    // Registering a null opener also ends here; the menu command stays.
    if (!opener) {
        log::warn(kLogTarget, "open_about without register_about — ignored");
        return false;
    }
    (*opener)();
    return true;
}

std::optional<std::uint64_t> about_command() { return registry().about_command; }
std::optional<std::uint64_t> preferences_command() { return registry().preferences_command; }
std::optional<std::uint64_t> new_window_command() { return registry().new_window_command; }
std::optional<std::uint64_t> check_for_updates_command() { return registry().check_for_updates_command; }

} // namespace kuv
