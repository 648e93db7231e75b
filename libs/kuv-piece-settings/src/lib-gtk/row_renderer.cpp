// The renderer of settings row nodes: a libadwaita action row alone in a
// list box, in a fixed container the framework sizes. The row's control is
// the node's child piece; a box at the row's end keeps the title clear of it.
#include "settings_gtk_state.hpp"

#include <kuv/piece-settings-gtk/row_renderer.hpp>

#include <kuv/base/borrow_cell.hpp>
#include <kuv/base/panic.hpp>
#include <kuv/base/thread_slot.hpp>
#include <kuv/core/event.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/renderer_registry.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <adwaita.h>

#include <algorithm>
#include <map>
#include <string>

namespace kuv::settings::gtk {

namespace {

using kuv::gtk::GObjectPtr;

// Shows a settings row as an action row inside a one-row list box inside a GtkFixed, and handles
// it from creation to teardown. create_row stores the widgets in per-thread state twice: under the
// fixed, which later framework calls pass in, and under the row id, which reserve_suffix takes.
// reserve_suffix sets a width on the empty box at the row's end, and measure_row reads that width
// back to tell the row's own size from the room kept for its control. Both maps hold references of
// their own, so teardown_row must clear both entries before the widgets can go.
struct RowWidgets {
    GObjectPtr<GtkWidget> row;
    GObjectPtr<GtkWidget> suffix_box;
    std::uint64_t row_id = 0;
};

// Two maps because callers know a row by different keys: update, measure and teardown get the
// fixed, while reserve_suffix gets only the row id. The suffix box is reachable through both and
// is the same widget.
struct RowRendererState {
    BorrowCell<std::map<GtkWidget*, RowWidgets>> rows{{}, "kuv-piece-settings: row map already in use"};
    BorrowCell<std::map<std::uint64_t, GObjectPtr<GtkWidget>>> suffix_boxes{
        {}, "kuv-piece-settings: suffix box map already in use"};
    bool style_installed = false;
};

// Each thread has its own maps and its own style flag. Code that needs the state uses get();
// teardown_row uses if_alive(), since widgets can still be torn down while the thread ends.
constinit thread_local ThreadSlot<RowRendererState> t_rows{"kuv-piece-settings: row renderer used during thread teardown"};

// The lower limit of every height measure_row returns, and the height it gives for a widget it has
// no record of.
constexpr double least_row_height = 48;

// The selectors depend on the class names create_row adds to the list and to caption-only rows, so
// a class renamed in one place must be renamed in the other. Hover and press colours apply to
// activatable rows only.
constexpr const char* row_css =
    "list.kuv-settings-list { background: none; }\n"
    "list.kuv-settings-list > row { border-radius: 6px; }\n"
    "list.kuv-settings-list > row.activatable:hover { background-color: alpha(currentColor, 0.07); }\n"
    "list.kuv-settings-list > row.activatable:active { background-color: alpha(currentColor, 0.16); }\n"
    "list.kuv-settings-list > row.kuv-settings-caption-only .title { font-size: smaller; opacity: 0.55; }";

// Once per thread, also when there is no display to add it to.
void install_style() {
    RowRendererState& state = t_rows.get();
    if (state.style_installed) return;
    // Set before the work, so a thread without a display does not build a provider again for each
    // row.
    state.style_installed = true;
    // adopt takes over the reference gtk_css_provider_new returns. The display keeps one of its
    // own, so the provider outlives this function once it is added.
    auto provider = GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
    gtk_css_provider_load_from_data(provider.get(), row_css, -1);
    if (GdkDisplay* display = gdk_display_get_default())
        gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider.get()), 600);
}

// Builds from the inside out: row, suffix box, list, fixed. The title is plain text, with markup
// off, so characters such as & and < show as written. Props of another type are a programming
// error and panic before any widget exists.
GtkWidget* create_row(const AnyValue& props_value, std::uint64_t node_key) {
    const auto* props = props_value.get<RowProps>();
    if (!props) throw Panic("kuv renderer: props are not RowProps");
    install_style();

    GtkWidget* row = adw_action_row_new();
    adw_preferences_row_set_use_markup(ADW_PREFERENCES_ROW(row), FALSE);
    adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), props->title.c_str());
    adw_action_row_set_title_lines(ADW_ACTION_ROW(row), props->caption_only ? 2 : 1);
    adw_action_row_set_subtitle_lines(ADW_ACTION_ROW(row), 2);
    if (!props->subtitle.empty()) adw_action_row_set_subtitle(ADW_ACTION_ROW(row), props->subtitle.c_str());
    gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(row), props->activatable);
    gtk_widget_set_sensitive(row, props->sensitive);
    gtk_widget_add_css_class(row, "kuv-settings-row");
    if (props->caption_only) gtk_widget_add_css_class(row, "kuv-settings-caption-only");
    if (props->icon) {
        GtkWidget* icon = gtk_image_new_from_icon_name(props->icon->c_str());
        gtk_widget_add_css_class(icon, "dim-label");
        adw_action_row_add_suffix(ADW_ACTION_ROW(row), icon);
    }
    GtkWidget* suffix_box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    adw_action_row_add_suffix(ADW_ACTION_ROW(row), suffix_box);
    // The row id must be unique among the thread's live rows, because a second row with the same
    // id takes over this entry and reserve_suffix then reaches only the newer box.
    t_rows.get().suffix_boxes.borrow()->insert_or_assign(props->row_id, GObjectPtr<GtkWidget>::share(suffix_box));

    GtkWidget* list = gtk_list_box_new();
    gtk_list_box_set_selection_mode(GTK_LIST_BOX(list), GTK_SELECTION_NONE);
    gtk_widget_add_css_class(list, "kuv-settings-list");
    gtk_list_box_append(GTK_LIST_BOX(list), row);
    if (props->activatable) {
        // The handler captures the node key by value and no widget, so it keeps nothing alive. The
        // event has an empty text because the key alone names the row.
        kuv::gtk::connect<void(GtkListBox*, GtkListBoxRow*)>(list, "row-activated", [node_key](GtkListBox*, GtkListBoxRow*) {
            kuv::gtk::deliver_event(node_key, ev::Custom{std::string(row_activate_event), std::string(), 0});
        });
    }

    GtkWidget* fixed = gtk_fixed_new();
    gtk_fixed_put(GTK_FIXED(fixed), list, 0, 0);
    // The framework sizes the node through the fixed's size request; the list follows.
    g_object_bind_property(fixed, "width-request", list, "width-request", G_BINDING_SYNC_CREATE);
    // GtkFixed does not stretch its children, so without these bindings the list would keep its
    // own size. SYNC_CREATE also copies the values already set, and the copying goes one way, from
    // fixed to list.
    g_object_bind_property(fixed, "height-request", list, "height-request", G_BINDING_SYNC_CREATE);
    t_rows.get().rows.borrow()->insert_or_assign(
        fixed, RowWidgets{GObjectPtr<GtkWidget>::share(row), GObjectPtr<GtkWidget>::share(suffix_box), props->row_id});
    return fixed;
}

// The row's widget, none for a widget the renderer does not know.
GObjectPtr<GtkWidget> row_of(GtkWidget* widget) {
    const auto rows = t_rows.get().rows.borrow();
    const auto found = rows->find(widget);
    if (found == rows->end()) return {};
    return GObjectPtr<GtkWidget>::share(found->second.row.get());
}

// Unlike create_row, a value of another type or an unknown widget is ignored without a panic.
// Title and Subtitle both read `text`, while Sensitive reads `sensitive`; the rest of the row
// stays as created.
void update_row(GtkWidget* widget, const AnyValue& value) {
    const auto* update = value.get<RowUpdate>();
    const GObjectPtr<GtkWidget> row = row_of(widget);
    if (!update || !row) return;
    switch (update->kind) {
    case RowUpdateKind::Title: adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row.get()), update->text.c_str()); break;
    case RowUpdateKind::Subtitle: adw_action_row_set_subtitle(ADW_ACTION_ROW(row.get()), update->text.c_str()); break;
    case RowUpdateKind::Sensitive: gtk_widget_set_sensitive(row.get(), update->sensitive); break;
    }
}

// The row's size without the room kept for its control, which the row's
// layout adds back.
Size measure_row(GtkWidget* widget, Proposal proposal) {
    // Own references are taken so that the borrow ends before GTK measures the widgets, and the
    // map is free for any code that measuring runs.
    GObjectPtr<GtkWidget> row;
    GObjectPtr<GtkWidget> suffix_box;
    {
        const auto rows = t_rows.get().rows.borrow();
        if (const auto found = rows->find(widget); found != rows->end()) {
            row = GObjectPtr<GtkWidget>::share(found->second.row.get());
            suffix_box = GObjectPtr<GtkWidget>::share(found->second.suffix_box.get());
        }
    }
    if (!row) return {proposal.width.value_or(0), least_row_height};
    int reserved = 0;
    g_object_get(suffix_box.get(), "width-request", &reserved, nullptr);
    // An unset width request reads as -1, which counts as no reserved room.
    if (reserved < 1) reserved = 0;
    int minimum = 0, natural = 0;
    gtk_widget_measure(row.get(), GTK_ORIENTATION_HORIZONTAL, -1, &minimum, &natural, nullptr, nullptr);
    // The proposal leaves out the control's room, so it is added back before the height is asked
    // for. With 240 proposed and 60 reserved, the row is measured at 300, or at its minimum width
    // if that is larger. Without a proposed width, -1 asks for the height at no particular width.
    const int for_size = proposal.width ? std::max(whole_points(*proposal.width + reserved), minimum) : -1;
    int height = 0;
    gtk_widget_measure(row.get(), GTK_ORIENTATION_VERTICAL, for_size, nullptr, &height, nullptr, nullptr);
    // The width is the natural one less the reserved room, whatever was proposed: natural 300 with
    // 60 reserved gives 240. A reserve larger than the natural width gives 0, not a negative size.
    return {std::max(static_cast<double>(natural - reserved), 0.0), std::max(static_cast<double>(height), least_row_height)};
}

// Does nothing when the thread's state is already gone or the widget has no entry, so a repeated
// call is harmless. The first lookup yields the row id that the second map needs.
void teardown_row(GtkWidget* widget) {
    RowRendererState* alive = t_rows.if_alive();
    if (!alive) return;
    RowRendererState& state = *alive;
    // Declared outside the borrow's scope because dropping a last reference can destroy a widget
    // and run other code, which must not find the map still borrowed.
    std::optional<RowWidgets> removed;
    {
        auto rows = state.rows.borrow();
        if (const auto found = rows->find(widget); found != rows->end()) {
            removed = std::move(found->second);
            rows->erase(found);
        }
    }
    if (!removed) return;
    GObjectPtr<GtkWidget> box;
    {
        auto boxes = state.suffix_boxes.borrow();
        if (const auto found = boxes->find(removed->row_id); found != boxes->end()) {
            box = std::move(found->second);
            boxes->erase(found);
        }
    }
    // The references go here, after the borrows ended.
}

const kuv::gtk::RendererRegistration registration{
    [] { return kuv::gtk::RendererEntry{row_node_kind, &create_row, &update_row, &measure_row, &teardown_row}; }};

} // namespace

// Sets the width kept free for the control of a row, rounded to whole points: 59.5 becomes 60. An
// unknown row id is ignored. The height stays unset, so the box never makes the row taller.
void reserve_suffix(std::uint64_t row_id, double width) {
    GObjectPtr<GtkWidget> box;
    {
        const auto boxes = t_rows.get().suffix_boxes.borrow();
        if (const auto found = boxes->find(row_id); found != boxes->end())
            box = GObjectPtr<GtkWidget>::share(found->second.get());
    }
    if (!box) return;
    const int wanted = whole_points(width);
    int current = 0;
    g_object_get(box.get(), "width-request", &current, nullptr);
    // Repeated layout passes must not queue resizes.
    if (wanted != current) gtk_widget_set_size_request(box.get(), wanted, -1);
}

} // namespace kuv::settings::gtk
