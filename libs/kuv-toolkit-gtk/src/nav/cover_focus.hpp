// The keyboard while a cover is shown: it moves into the cover, the widgets
// the cover lies over take no focus (Tab stays in the cover), and the focus
// the user left goes back to its widget when the cover goes.
#pragma once

#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <gtk/gtk.h>

#include <vector>

namespace kuv::gtk::nav {

struct HeldFocus {
    WeakRef<GtkWidget> previous;
    std::vector<WeakRef<GtkWidget>> passed_over;
};

// The cover has just come to lie over the other children of its parent.
HeldFocus take_focus(GtkWidget* cover);
void give_back_focus(const HeldFocus& held);

} // namespace kuv::gtk::nav
