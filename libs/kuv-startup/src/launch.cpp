/*
 * Prepares the state the whole program shares, then blocks in the GTK application until its main
 * loop ends. launch does the work that depends on locales and passes the configuration on to run,
 * which completes it, shares it with the window code and installs the hooks before the toolkit
 * calls mount. Posted work and effect flushes go through GTK idle or timeout callbacks.
 */
#include "mount.hpp"

#include <kuv/base/app_dirs.hpp>
#include <kuv/base/log.hpp>
#include <kuv/ambient/appearance.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/core/lifecycle.hpp>
#include <kuv/nav/nav_store.hpp>
#include <kuv/core/task.hpp>
#include <kuv/localization/localizer.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/poster.hpp>
#include <kuv/reactive/runtime.hpp>
#include <kuv/script/engine.hpp>
#include <kuv/spec/locale.hpp>
#include <kuv/startup/startup.hpp>
#include <kuv/toolkit-gtk/application.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>

namespace kuv::startup {
namespace {

// Posted closures run at once, or after the tree access in progress.
void install_posters() {
    install_main_poster([](OnceFn<void()> work) {
        gtk::idle_add_once([work = std::move(work)]() mutable { run_or_defer(std::move(work)); });
    });
    install_delayed_poster([](std::uint32_t delay_ms, OnceFn<void()> work) {
        gtk::timeout_add_once(delay_ms, [work = std::move(work)]() mutable { run_or_defer(std::move(work)); });
    });
}

// Effects drain in a later idle callback, not inside the call that schedules them, and wait
// further if the tree is in use then.
void install_reactive_hooks() {
    install_flush_scheduler([] {
        gtk::idle_add_once([] { run_or_defer([] { drain_effects(); }); });
    });
    task::install_task_spawner();
}

} // namespace

void launch(AppConfig config) {
    script::start();
    // Must come before the catalogs, whose installation picks the active locale from these
    // requests.
    localization::register_requested_locales(system_locales());
    // A store the application installed before launch is kept.
    if (!NavStateStore::is_installed()) NavStateStore::install(std::make_shared<PreferencesNavStore>());
    if (config.localization)
        startup::install_app_catalogs(config.localization->default_locale, config.localization->catalogs);
    // After the catalogs, so a title taken from a message is already translated.
    if (config.title_fn) config.title = config.title_fn();
    run(std::move(config));
}

void run(AppConfig config) {
    log::init_logger();
    set_toolkit_name("gtk");
    if (!config.display_name && !config.title.empty()) config.display_name = config.title;
    // The size has to be settled before the configuration is handed to the window code and the
    // toolkit.
    apply_window_size(config);
    windows::set_app_config(config);
    set_recovery_hook(&reset_transient_state);
    install_posters();
    install_reactive_hooks();
    register_exit_hook();
    note_launch(config.display_name.value_or(""), config.version);
    lifecycle(LifecyclePhase::WillLaunch);
    // The configuration is moved away here, so nothing after this call may read it.
    gtk::run_application(std::move(config), &mount);
    lifecycle(LifecyclePhase::DidExit);
}

} // namespace kuv::startup
