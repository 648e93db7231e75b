/*
 * Keeps one record per window of the items in its header bar, and changes the record and the
 * widgets together. The first batch of steps creates the record with two group boxes; later calls
 * find it through the window that shows the given view. Step positions count over the whole bar,
 * while each widget goes into the leading or the trailing box. Value changes find their item by id
 * and raise a shared flag while the widget is being set. A batch that leaves no items takes both
 * boxes and the record away.
 */
#include "header_items_private.hpp"

#include "../lib/per_thread.hpp"
#include "toolbar_items.hpp"
#include "../lib/store_widgets.hpp"
#include "../tree/accessible_name.hpp"

#include <kuv/base/cleanup.hpp>
#include <kuv/base/overloaded.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>
#include <kuv/toolkit-gtk/window_shell.hpp>

#include <adwaita.h>

#include <algorithm>

namespace kuv::gtk::detail {
namespace {

struct ShownItem {
    ToolbarItemSpec spec;
    GtkWidget* widget = nullptr;  // owned by its group box
};

// One per window, kept by the window's widget: it goes with the window,
// and with the window's last item.
struct HeaderItems {
    // The header bar owns both boxes. A box that is gone reads as null here, and `insert_item`
    // then does nothing.
    WeakRef<GtkWidget> leading;
    WeakRef<GtkWidget> trailing;
    std::vector<ShownItem> items;  // in bar order, both groups
    // Handed to every item built for this window, and true while `change_header_item` sets a
    // value. It is shared, so a holder can keep it beyond the record.
    UpdateGuard guard = std::make_shared<bool>(false);
};

WidgetStore<std::shared_ptr<HeaderItems>>& header_items() {
    return per_thread<WidgetStore<std::shared_ptr<HeaderItems>>>();
}

bool is_trailing(const ToolbarItemSpec& item) { return !at_bar_start(item.placement); }

// The header bar takes ownership of the new box, so the pointer returned is only borrowed.
GtkWidget* group_box(AdwHeaderBar* header, bool trailing) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
    if (trailing) adw_header_bar_pack_end(header, box);
    else adw_header_bar_pack_start(header, box);
    return box;
}

// Without a record the answer is null, unless `create` is set: then both boxes are packed at once,
// even if one stays empty. The caller gets its own share of the record, which stays valid after
// `forget_items` has taken it out of the store.
std::shared_ptr<HeaderItems> items_for(GtkWindow* window, GtkWidget* header_bar, bool create) {
    if (auto found = header_items().get(GTK_WIDGET(window))) return *found;
    if (!create) return nullptr;
    auto record = std::make_shared<HeaderItems>();
    record->leading = WeakRef<GtkWidget>(group_box(ADW_HEADER_BAR(header_bar), false));
    record->trailing = WeakRef<GtkWidget>(group_box(ADW_HEADER_BAR(header_bar), true));
    header_items().insert(GTK_WIDGET(window), record);
    return record;
}

// A removed widget lives on until an idle of low priority: the click, key
// or menu row that removed it may still be running in it.
void release_later(GtkWidget* widget) {
    // The callback has nothing to do: its capture holds a reference to the widget, which is
    // dropped when the idle callback is destroyed.
    defer_idle([held = GObjectPtr<GtkWidget>::share(widget)] {});
}

// A bar left without items gives up its groups; the next item makes them anew.
void forget_items(GtkWindow* window, GtkWidget* header_bar, const HeaderItems& record) {
    for (const WeakRef<GtkWidget>* group : {&record.leading, &record.trailing}) {
        if (const auto box = group->get()) {
            // The extra reference is taken before the bar lets go of the box, so the box and what
            // it still contains outlast the current handler.
            release_later(box.get());
            adw_header_bar_remove(ADW_HEADER_BAR(header_bar), box.get());
        }
    }
    (void)header_items().take(GTK_WIDGET(window));
}

// An unknown id changes nothing. The record entry goes last, because its widget pointer is needed
// to find the box and to remove the widget from it.
void remove_item(HeaderItems& record, std::string_view id) {
    auto found = std::find_if(record.items.begin(), record.items.end(), [&](const auto& shown) { return shown.spec.id == id; });
    if (found == record.items.end()) return;
    if (GtkWidget* box = gtk_widget_get_parent(found->widget)) {
        // The box may hold the only reference, so the widget must be held before it is removed.
        release_later(found->widget);
        gtk_box_remove(GTK_BOX(box), found->widget);
    }
    record.items.erase(found);
}

// Each group keeps the order of the whole bar.
void insert_item(HeaderItems& record, std::size_t position, ToolbarItemSpec spec) {
    const bool trailing = is_trailing(spec);
    const auto box = (trailing ? record.trailing : record.leading).get();
    // Without its box the item is neither built nor recorded.
    if (!box) return;
    // A position past the end appends.
    position = std::min(position, record.items.size());
    GtkWidget* after = nullptr;
    // Walks back from the position to the nearest item of the same group, whose widget the new one
    // must follow. With a leading A, a trailing B and a leading C, position 2 puts a trailing item
    // after B and a leading one after A. If none is found, `after` stays null and the widget
    // becomes the first in its box.
    for (std::size_t i = position; i-- > 0;) {
        if (is_trailing(record.items[i].spec) == trailing) {
            after = record.items[i].widget;
            break;
        }
    }
    // The widget is built while `spec` is still whole; the record takes the spec over by move
    // below.
    GtkWidget* widget = build_toolbar_item(spec, record.guard);
    gtk_box_insert_child_after(GTK_BOX(box.get()), widget, after);
    record.items.insert(record.items.begin() + static_cast<std::ptrdiff_t>(position), {std::move(spec), widget});
}

// Index 0 is the first child. An index past the last child gives null, which the selection change
// ignores.
GtkWidget* option_button(GtkWidget* box, std::uint64_t index) {
    GtkWidget* child = gtk_widget_get_first_child(box);
    for (std::uint64_t i = 0; child && i < index; ++i) child = gtk_widget_get_next_sibling(child);
    return child;
}

// Text, flag, selection and placeholder changes test the widget's type and leave any other kind
// alone. Focus, sensitivity and the tooltip apply to whatever widget the item has.
void apply_change(GtkWidget* widget, const ToolbarItemChange& change) {
    std::visit(Overloaded{
                   [&](const toolbar_change::Focus&) { gtk_widget_grab_focus(widget); },
                   [&](const toolbar_change::Text& text) {
                       if (GTK_IS_EDITABLE(widget)) gtk_editable_set_text(GTK_EDITABLE(widget), text.text.c_str());
                   },
                   [&](const toolbar_change::Flag& flag) {
                       if (GTK_IS_TOGGLE_BUTTON(widget)) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), flag.on);
                   },
                   [&](const toolbar_change::Selection& selection) {
                       if (GtkWidget* option = GTK_IS_BOX(widget) ? option_button(widget, selection.index) : nullptr;
                           option && GTK_IS_TOGGLE_BUTTON(option))
                           gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(option), TRUE);
                   },
                   [&](const toolbar_change::Enabled& enabled) { gtk_widget_set_sensitive(widget, enabled.enabled); },
                   [&](const toolbar_change::Options&) {},
                   [&](const toolbar_change::Title& title) {
                       // Without a tooltip of its own the item shows its title as one.
                       gtk_widget_set_tooltip_text(widget, title.tooltip.value_or(title.title).c_str());
                       if (GTK_IS_BUTTON(widget) || GTK_IS_MENU_BUTTON(widget)) set_item_accessible_label(widget, title.title);
                       // A plain button gets the new label only if it already has one: setting a
                       // label replaces the button's child, so an icon would be lost. A menu
                       // button needs its own branch because it is not a `GtkButton` in GTK 4.
                       if (GTK_IS_LABEL(widget)) gtk_label_set_text(GTK_LABEL(widget), title.title.c_str());
                       else if (GTK_IS_MENU_BUTTON(widget)) gtk_menu_button_set_label(GTK_MENU_BUTTON(widget), title.title.c_str());
                       else if (GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget)))
                           gtk_button_set_label(GTK_BUTTON(widget), title.title.c_str());
                   },
                   [&](const toolbar_change::Placeholder& placeholder) {
                       if (!GTK_IS_SEARCH_ENTRY(widget)) return;
                       // Set as a property, since the setter function for search entries only
                       // arrived with GTK 4.10.
                       g_object_set(widget, "placeholder-text", placeholder.text.c_str(), nullptr);
                       name_by_placeholder(widget, placeholder.text);
                   },
               },
               change.change);
}

} // namespace

// Steps run in the order given, and each position refers to the bar as the steps before it left
// it.
bool pack_header_items(GtkWidget* view, std::vector<ToolbarOp> steps) {
    const auto shown = window_of(view);
    if (!shown) return false;
    const auto record = items_for(shown->window, shown->header_bar, true);
    for (auto& step : steps) {
        std::visit(Overloaded{
                       [&](ToolbarRemove& remove) { remove_item(*record, remove.id); },
                       [&](ToolbarInsert& insert) { insert_item(*record, insert.position, std::move(insert.item)); },
                   },
                   step);
    }
    // Checked once after the whole batch: replacing the only item by a removal and an insertion
    // keeps the boxes in place.
    if (record->items.empty()) forget_items(shown->window, shown->header_bar, *record);
    return true;
}

// Counts the records of the calling thread.
std::size_t windows_with_header_items() { return widgets_in(header_items()).size(); }

// Looks the record up without creating one, so a change for a window without items adds no empty
// boxes to its bar.
void change_header_item(GtkWidget* view, const ToolbarItemChange& change) {
    const auto shown = window_of(view);
    const auto record = shown ? items_for(shown->window, shown->header_bar, false) : nullptr;
    if (!record) return;
    auto found = std::find_if(record->items.begin(), record->items.end(), [&](const auto& item) { return item.spec.id == change.id; });
    if (found == record->items.end()) return;
    // Values the program sets are not reported back.
    *record->guard = true;
    // Lowers the flag when the function is left, also by an exception. It has its own share of the
    // flag, so it does not depend on the record.
    const Cleanup release_guard([guard = record->guard] { *guard = false; });
    apply_change(found->widget, change);
    // Keep the record in step, so it describes what the bar shows.
    found->spec.apply(change);
}

// Answers a copy, which later changes to the item do not reach.
std::optional<ToolbarItemSpec> shown_header_item(GtkWidget* view, std::string_view id) {
    const auto shown = window_of(view);
    const auto record = shown ? items_for(shown->window, shown->header_bar, false) : nullptr;
    if (!record) return std::nullopt;
    for (const auto& item : record->items) {
        if (item.spec.id == id) return item.spec;
    }
    return std::nullopt;
}

} // namespace kuv::gtk::detail
