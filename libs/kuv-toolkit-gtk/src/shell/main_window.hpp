// The main window's presentation, called by the application's activation.
#pragma once

#include <kuv/core/app_config.hpp>
#include <kuv/toolkit-gtk/application.hpp>

#include <gtk/gtk.h>

namespace kuv::gtk::detail {

// What the first activation needs: taken once.
struct StartData {
    AppConfig config;
    MountCallback mount;
};

// Builds the main window, hands its content host to the mount callback and
// presents it.
void present_main_window(StartData start, GtkApplication* application);

// Shows the main window again after it was hidden while the application was
// held; answers false when there is no main window.
bool bring_back_main_window();

} // namespace kuv::gtk::detail
