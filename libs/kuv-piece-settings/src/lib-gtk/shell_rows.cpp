// The rows of one section of the native panel, built from its records.
#include "settings_gtk_state.hpp"

#include <kuv/piece-settings-gtk/slot_host.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <string>

namespace kuv::settings::gtk {

namespace {

// Turns the records of one section into widgets and adds them to the section's preferences group
// in record order. build_shell_rows picks the widget by the record's kind, using the helpers above
// it, and files each one in `built` under its record id. Slot content is not placed here: `built`
// only collects the slot ids with the widgets that are to receive them. Activations of action rows
// go to the panel's node, with the row id as text.
GtkWidget* action_row(const ShellRow& record, std::uint64_t panel_node) {
    GtkWidget* row = adw_action_row_new();
    adw_preferences_row_set_use_markup(ADW_PREFERENCES_ROW(row), FALSE);
    adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), record.title.c_str());
    adw_action_row_set_title_lines(ADW_ACTION_ROW(row), 1);
    adw_action_row_set_subtitle_lines(ADW_ACTION_ROW(row), 2);
    if (!record.subtitle.empty()) adw_action_row_set_subtitle(ADW_ACTION_ROW(row), record.subtitle.c_str());
    gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(row), record.activatable);
    gtk_widget_set_sensitive(row, record.sensitive);
    if (record.error) gtk_widget_add_css_class(row, "error");
    if (record.icon) {
        GtkWidget* icon = gtk_image_new_from_icon_name(record.icon->c_str());
        gtk_widget_add_css_class(icon, "dim-label");
        adw_action_row_add_suffix(ADW_ACTION_ROW(row), icon);
    }
    if (record.activatable) {
        // All rows of a panel share one node, so the event must carry the row: id 42 arrives as
        // the text "42". The id is copied because the record is only borrowed for this call.
        kuv::gtk::connect<void(AdwActionRow*)>(row, "activated", [panel_node, row_id = record.id](AdwActionRow*) {
            kuv::gtk::deliver_event(panel_node, ev::Custom{std::string(panel_row_event), std::to_string(row_id), 0});
        });
    }
    return row;
}

// A preferences row whose only content is an empty slot host. The row itself is not activatable,
// so clicks are left to the slot's content.
GtkWidget* slot_row(const ShellRow& record, BuiltSections& built) {
    GtkWidget* row = adw_preferences_row_new();
    gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(row), FALSE);
    gtk_widget_set_sensitive(row, record.sensitive);
    // With true the host takes the height of its child. Otherwise it would ask for no height, and
    // the row would show only the margins.
    GtkWidget* host = new_slot_host(true);
    gtk_widget_set_hexpand(host, TRUE);
    gtk_widget_set_margin_start(host, 12);
    gtk_widget_set_margin_end(host, 12);
    gtk_widget_set_margin_top(host, 6);
    gtk_widget_set_margin_bottom(host, 6);
    gtk_list_box_row_set_child(GTK_LIST_BOX_ROW(row), host);
    // The target is the host and not the row, because the slot's widget becomes the host's child.
    built.hosts.push_back({record.slot_id, SlotPlacement::SlotHost, WidgetRef::share(host)});
    return row;
}

GtkWidget* caption(const ShellRow& record) {
    GtkWidget* label = gtk_label_new(record.title.c_str());
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
    gtk_widget_add_css_class(label, "dim-label");
    gtk_widget_add_css_class(label, "caption");
    return label;
}

} // namespace

void build_shell_rows(GtkWidget* group, const std::vector<ShellRow>& rows, std::uint64_t panel_node,
                      BuiltSections& built) {
    for (const ShellRow& record : rows) {
        GtkWidget* widget = nullptr;
        switch (record.kind) {
        case ShellRowKind::Action:
        case ShellRowKind::ActionWithSlot:
            widget = action_row(record, panel_node);
            // Here the target is the action row itself, since the slot's widget becomes one of its
            // suffixes. Apart from this entry, both kinds are built and filed alike.
            if (record.kind == ShellRowKind::ActionWithSlot)
                built.suffixes.push_back({record.slot_id, SlotPlacement::RowSuffix, WidgetRef::share(widget)});
            // If two records share an id, both widgets still go into the group, but the map keeps
            // only the later one.
            built.action_rows.insert_or_assign(record.id, WidgetRef::share(widget));
            break;
        case ShellRowKind::Slot:
            widget = slot_row(record, built);
            built.slot_rows.insert_or_assign(record.id, WidgetRef::share(widget));
            break;
        // Any kind not named above is shown as a caption.
        default:
            widget = caption(record);
            built.captions.insert_or_assign(record.id, WidgetRef::share(widget));
            break;
        }
        // The group puts preferences rows into its list and other widgets into the box around that
        // list. Captions are plain labels, so they appear below the group's rows wherever they
        // stand in `rows`.
        adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), widget);
    }
}

} // namespace kuv::settings::gtk
