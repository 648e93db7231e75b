// Keys a keyboard may carry in more than one place: Enter beside the letters
// and on the keypad (ISO keyboards name theirs apart), Space likewise.
#pragma once

#include <gtk/gtk.h>

namespace kuv::gtk::input {

inline bool is_enter_key(guint keyval) {
    return keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_ISO_Enter;
}

inline bool is_space_key(guint keyval) { return keyval == GDK_KEY_space || keyval == GDK_KEY_KP_Space; }

} // namespace kuv::gtk::input
