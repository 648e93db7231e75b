#include "controllers.hpp"

#include "../lib/fixed_container.hpp"

#include <kuv/toolkit-gtk/widget_store.hpp>

#include <utility>

namespace kuv::gtk::dnd {
namespace {

struct WidgetControllers {
    GtkEventController* drag_source = nullptr;
    GtkEventController* drop_target = nullptr;
};

WidgetStore<WidgetControllers>& widget_controllers() {
    static thread_local WidgetStore<WidgetControllers> controllers;
    return controllers;
}

} // namespace

void replace_controller(GtkWidget* widget, GtkEventController* controller, ControllerRole role) {
    WidgetControllers record;
    if (const WidgetControllers* found = widget_controllers().find(widget)) record = *found;
    GtkEventController*& slot = role == ControllerRole::DragSource ? record.drag_source : record.drop_target;
    if (GtkEventController* earlier = std::exchange(slot, controller)) gtk_widget_remove_controller(widget, earlier);
    widget_controllers().insert(widget, record);
    gtk_widget_add_controller(widget, controller);
    fixed::make_targetable(widget);
}

} // namespace kuv::gtk::dnd
