// What answers an alert or a prompt: shared by the dialog's "response"
// handler and the renderer's state; the first answer counts.
#pragma once

#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <gtk/gtk.h>

#include <cstdint>

namespace kuv::gtk::detail {

struct DialogResponder {
    std::uint64_t request = 0;
    WeakRef<GtkWindow> dialog;
    bool answered = false;
};

} // namespace kuv::gtk::detail
