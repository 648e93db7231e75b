// What the renderer remembers of a decorated widget: the style last applied,
// the provider its rule lives in and the box the rule was written for.
#pragma once

#include <kuv/spec/container_props.hpp>

#include <gtk/gtk.h>

#include <string>

namespace kuv::gtk::theme {

struct SurfaceEntry {
    ContainerProps style;
    // Lent: the widget owns it and takes it off the display when it goes.
    GtkCssProvider* provider = nullptr;
    double width = 0, height = 0;
    std::string rule;
};

} // namespace kuv::gtk::theme
