#include "../shell/main_window.hpp"
#include "../theme/appearance.hpp"
#include "toolkit_state.hpp"
#include "widget_release.hpp"
#include "window_class.hpp"
#include "window_commands.hpp"

#include <kuv/base/app_dirs.hpp>
#include <kuv/base/env.hpp>
#include <kuv/base/json_string.hpp>
#include "log_targets.hpp"

#include <kuv/base/log.hpp>
#include <kuv/nav/incoming.hpp>
#include <kuv/core/lifecycle.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/toolkit-gtk/application.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/fonts.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <adwaita.h>
#include <glib-unix.h>
#include <fmt/format.h>

#include <csignal>
#include <memory>
#include <optional>
#include <vector>

namespace kuv::gtk {
namespace {

// "kuv", then "--" and the launch's files, so GLib hands them to "open".
std::vector<std::string> launch_arguments(std::vector<std::string> files) {
    std::vector<std::string> arguments{"kuv"};
    if (!files.empty()) {
        arguments.emplace_back("--");
        for (auto& file : files) arguments.push_back(std::move(file));
    }
    return arguments;
}

std::string quoted_list(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += ", ";
        write_json_string(texts[i], out);
    }
    return out + "]";
}

// Files reach the documents inbox as local paths; anything else by its URI
// (remote URLs then go to the URL inbox).
void open_files(GApplication* application, GFile** files, int count) {
    std::vector<std::string> uris;
    std::vector<std::string> documents;
    for (int i = 0; i < count; ++i) {
        char* uri = g_file_get_uri(files[i]);
        uris.emplace_back(uri);
        g_free(uri);
        char* path = g_file_get_path(files[i]);
        documents.emplace_back(path ? std::string(path) : uris.back());
        g_free(path);
    }
    if (log::enabled(log::Level::Debug)) log::debug(detail::kToolkitLog, "gtk: open request {}", quoted_list(uris));
    documents::post(std::move(documents));
    g_application_activate(application);
}

// Assistive technology names the program by GLib's program name (and
// describes it by the application name); the window system groups its
// windows by the class, which desktop entries are matched by. Both are set
// before GTK reads them: the program name before the application runs, the
// class before the first window.
void name_program(const std::string& name) {
    g_set_prgname(name.c_str());
    g_set_application_name(name.c_str());
}

void connect_application(GtkApplication* application, std::shared_ptr<std::optional<detail::StartData>> start) {
    connect<void(GApplication*, GFile**, int, const char*)>(
        application, "open",
        [](GApplication* application, GFile** files, int count, const char*) { open_files(application, files, count); });
    connect<void(GApplication*)>(application, "startup", [](GApplication* started) {
        set_window_class(gdk_display_get_default(), g_application_get_application_id(started));
        theme::watch_appearance();
    });

    GSimpleAction* quit = g_simple_action_new("quit", nullptr);
    // The application owns the action, so the action holds the application weakly.
    auto target = std::make_shared<WeakRef<GApplication>>(G_APPLICATION(application));
    connect<void(GSimpleAction*, GVariant*)>(quit, "activate", [target](GSimpleAction*, GVariant*) {
        if (auto alive = target->get()) g_application_quit(alive.get());
    });
    g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(quit));
    g_object_unref(quit);
    const char* quit_accels[] = {"<Primary>q", nullptr};
    gtk_application_set_accels_for_action(application, "app.quit", quit_accels);
    add_window_commands(application);

    connect<void(GApplication*)>(application, "shutdown", [](GApplication*) {
        deliver_event(no_target, ev::Lifecycle{static_cast<std::uint8_t>(LifecyclePhase::WillTerminate)});
    });
    connect<void(GApplication*)>(application, "activate", [start](GApplication* application) {
        if (!*start) {
            detail::bring_back_main_window();
            return;
        }
        auto taken = std::move(**start);
        start->reset();
        detail::present_main_window(std::move(taken), GTK_APPLICATION(application));
    });
}

// Told to draw with cairo, GDK still loads the GL drivers to choose a window
// visual: tens of megabytes a process that draws in software never uses. GDK
// leaves them unloaded with GL disabled; a GDK_DEBUG of the user's own stays.
void leave_gl_unloaded_for_cairo() {
    if (env::get("GSK_RENDERER") != "cairo" || env::get("GDK_DEBUG")) return;
    g_setenv("GDK_DEBUG", "gl-disable", false);
}

// A session ending (SIGTERM) or Ctrl+C in a terminal (SIGINT) takes the same
// quit as the window's close, so the shutdown phases run and report.
gboolean quit_on_signal(gpointer application) {
    g_application_quit(G_APPLICATION(application));
    return G_SOURCE_CONTINUE;
}

} // namespace

std::string application_id(const env::Reader& env) {
    std::string id = raw_app_id(env);
    if (g_application_id_is_valid(id.c_str())) return id;
    log::warn(detail::kToolkitLog, "KUV_APP_ID {} is not a valid application id; using {} instead", id, default_app_id);
    return std::string(default_app_id);
}

void run_application(AppConfig config, MountCallback mount) {
    detail::release_store_entries_at_finalisation();
    register_application_fonts();
    leave_gl_unloaded_for_cairo();
    theme::adopt_theme_variant();
    const std::string id = application_id();
    name_program(config.display_name.value_or(config.title));
    auto application = GObjectPtr<AdwApplication>::adopt(adw_application_new(id.c_str(), G_APPLICATION_HANDLES_OPEN));
    GtkApplication* gtk_application = GTK_APPLICATION(application.get());
    detail::toolkit_state().application = WeakRef<GApplication>(G_APPLICATION(gtk_application));
    auto start = std::make_shared<std::optional<detail::StartData>>(detail::StartData{std::move(config), std::move(mount)});
    connect_application(gtk_application, start);

    auto arguments = launch_arguments(documents::command_line_documents());
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const guint on_term = g_unix_signal_add(SIGTERM, &quit_on_signal, gtk_application);
    const guint on_interrupt = g_unix_signal_add(SIGINT, &quit_on_signal, gtk_application);
    g_application_run(G_APPLICATION(gtk_application), static_cast<int>(arguments.size()), argv.data());
    g_source_remove(on_interrupt);
    g_source_remove(on_term);
}

void quit_application() {
    if (auto application = detail::toolkit_state().application.get()) g_application_quit(application.get());
}

void launch_uri(std::string_view uri) {
    const std::string text(uri);
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(text.c_str(), nullptr, &error)) g_clear_error(&error);
}

void hold_application(bool hold) {
    auto& state = detail::toolkit_state();
    if (!hold) {
        state.application_hold.release();
        return;
    }
    if (auto application = state.application.get()) state.application_hold.hold(application.get());
}

bool is_application_held() { return detail::toolkit_state().application_hold.is_held(); }

bool style_is_dark() { return adw_style_manager_get_dark(adw_style_manager_get_default()); }

} // namespace kuv::gtk
