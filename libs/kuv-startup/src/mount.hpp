// The mount step: run once by the GTK application when the main window's
// content host exists.
#pragma once

#include <kuv/toolkit-gtk/application.hpp>

namespace kuv::startup {

void mount(const gtk::MountRequest& request);

} // namespace kuv::startup
