// The GTK application: from font registration to the blocking main loop.
//
// `run_application` registers the application's fonts, creates the
// AdwApplication under the identifier from KUV_APP_ID, and blocks in the
// GLib main loop. The first activation builds and presents the main window
// and hands its content host to the mount callback, once; "app.quit"
// (Ctrl+Q) ends the loop, and the application's "shutdown" reports
// WillTerminate to the framework.
//
//   kuv::gtk::run_application(config, [](const kuv::gtk::MountRequest& request) {
//       mount_root(request.content_host, request.width, request.content_height);
//   });
#pragma once

#include <kuv/base/env.hpp>
#include <kuv/base/once_fn.hpp>
#include <kuv/core/app_config.hpp>

#include <gtk/gtk.h>

#include <string>
#include <string_view>

namespace kuv::gtk {

// What the mount callback receives once the main window exists.
struct MountRequest {
    GtkApplication* application = nullptr;
    GtkWindow* window = nullptr;
    // The fixed container that will hold the root node.
    GtkWidget* content_host = nullptr;
    // The content's initial size in points.
    double width = 0;
    double content_height = 0;
    // The configuration as the window was built from it.
    const AppConfig* config = nullptr;
};
using MountCallback = OnceFn<void(const MountRequest&)>;

// KUV_APP_ID when it is set, valid text and an identifier GLib accepts;
// otherwise the built-in default (a refused identifier is logged).
std::string application_id(const env::Reader& env = env::process_reader());

// Blocks until the application's main loop ends. The exit status of the
// GLib run is not used.
void run_application(AppConfig config, MountCallback mount);

// Ends the running application's main loop; nothing without one.
void quit_application();

// Opens the URI with the desktop's default handler; a failure is dropped.
void launch_uri(std::string_view uri);

// Keeps (true) or lets go of (false) one hold on the running application, so
// that it keeps running without windows while a status item is shown; the
// main window then hides when it is closed and comes back on activation.
void hold_application(bool hold);
bool is_application_held();

// Whether libadwaita shows the dark style.
bool style_is_dark();

} // namespace kuv::gtk
