/*
 * Remembers per widget which controller serves as drag source and which as drop target, so that
 * setting one role again removes only that role's earlier controller.
 */
#include "controllers.hpp"

#include "../input/pointer_targets.hpp"

#include <kuv/spec/widget_store.hpp>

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
    WidgetControllers record = widget_controllers().get(widget).value_or(WidgetControllers{});
    GtkEventController*& slot = role == ControllerRole::DragSource ? record.drag_source : record.drop_target;
    // The widget owns its controllers, and removal may free the earlier one, so its slot is
    // overwritten first.
    if (GtkEventController* earlier = std::exchange(slot, controller)) gtk_widget_remove_controller(widget, earlier);
    widget_controllers().insert(widget, record);
    gtk_widget_add_controller(widget, controller);
    make_targetable(widget);
}

} // namespace kuv::gtk::dnd
