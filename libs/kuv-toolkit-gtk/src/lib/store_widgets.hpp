// Two ways the renderer goes through its widget stores: the widgets that
// have an entry now, and a change to a widget's entry that makes a blank
// one first.
#pragma once

#include <kuv/spec/widget_store.hpp>

#include <gtk/gtk.h>

#include <type_traits>
#include <utility>
#include <vector>

namespace kuv::gtk {

// Collected first, so that the caller may change the store while it goes
// through them.
template <class V>
std::vector<GtkWidget*> widgets_in(const WidgetStore<V>& store) {
    std::vector<GtkWidget*> widgets;
    store.for_each([&](void* widget, const V&) { widgets.push_back(static_cast<GtkWidget*>(widget)); });
    return widgets;
}

// Runs `change` on the widget's entry, a default-made one when it has none,
// and answers what the change returns. The change calls no GTK function
// that could finalise a widget: that widget's release would reach the
// store while the change holds it.
template <class V, class Change>
auto change_entry(WidgetStore<V>& store, GtkWidget* widget, Change&& change) {
    if (!store.contains(widget)) store.insert(widget, V{});
    if constexpr (std::is_void_v<std::invoke_result_t<Change, V&>>) store.with_mut(widget, std::forward<Change>(change));
    else return *store.with_mut(widget, std::forward<Change>(change));
}

} // namespace kuv::gtk
