// Whether the user is in the application: any of its windows, the main one
// or another, being active counts. A change is told to the framework as the
// lifecycle phases DidBecomeActive and WillResignActive.
#pragma once

#include <gtk/gtk.h>

namespace kuv::gtk::detail {

// Called when a window of the application gained or lost activation: the
// check runs once GTK has settled the active flags of every window, so
// moving from one of the application's windows to another is no change.
void schedule_activity_check(GtkApplication* application);

} // namespace kuv::gtk::detail
