// A row cell handed to the framework: the handle holds its own reference.
#pragma once

#include <kuv/core/tree_types.hpp>

#include <gtk/gtk.h>

namespace kuv::gtk::lists {

inline NativeHandle cell_handle(GtkWidget* cell) {
    return NativeHandle(g_object_ref(cell), [](void* held) { g_object_unref(held); });
}

} // namespace kuv::gtk::lists
