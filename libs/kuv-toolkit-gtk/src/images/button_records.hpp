// What the renderer remembers of each button: what it shows and the style
// it was asked for, so a restyle or an appearance change can build both
// again.
#pragma once

#include <kuv/spec/button_props.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <gtk/gtk.h>

#include <string>

namespace kuv::gtk::images {

struct ButtonContent {
    std::string text;
    ButtonIcon icon;
    bool icon_only = false;
    friend bool operator==(const ButtonContent&, const ButtonContent&) = default;
};

// The style requested, beside a weak reference that keeps the button alive
// while the theme refresh applies it again.
struct StyledButton {
    WeakRef<GtkWidget> button;
    ButtonStyle style;
};

} // namespace kuv::gtk::images
