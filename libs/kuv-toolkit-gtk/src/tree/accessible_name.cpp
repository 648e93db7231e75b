#include "accessible_name.hpp"

#include "../controls/masked_text.hpp"

#include <kuv/spec/accessibility.hpp>
#include <kuv/toolkit-gtk/accessible_names.hpp>
#include <kuv/toolkit-gtk/cell.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace kuv::gtk {
namespace {

// GTK 4.8 has no reader of an accessible label: the name given last is kept
// on the widget, for the row it comes to fill.
constexpr const char* kNameKey = "kuv-accessible-name";

void label(GtkWidget* widget, const std::string& name) {
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str(), -1);
}

// The part of a composite control that takes focus, and so is what a
// screen reader announces: the name given to the whole belongs on it too.
GtkWidget* focused_part(GtkWidget* widget) {
    if (GTK_IS_DROP_DOWN(widget) || GTK_IS_MENU_BUTTON(widget)) {
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
            if (GTK_IS_TOGGLE_BUTTON(child)) return child;
        return nullptr;
    }
    GtkWidget* inner = widget;
    while (inner && !GTK_IS_TEXT_VIEW(inner)) {
        if (GTK_IS_OVERLAY(inner)) inner = gtk_overlay_get_child(GTK_OVERLAY(inner));
        else if (GTK_IS_SCROLLED_WINDOW(inner)) inner = gtk_scrolled_window_get_child(GTK_SCROLLED_WINDOW(inner));
        else return nullptr;
    }
    return inner == widget ? nullptr : inner;
}

// The rows a list shows inside its scroller (and beside its toggle, for a
// navigation menu): a screen reader names the list as the keyboard enters
// it, so the name given to the whole belongs on the rows too.
GtkWidget* shown_rows(GtkWidget* widget) {
    GtkWidget* inner = widget;
    while (inner && !GTK_IS_LIST_BOX(inner) && !GTK_IS_LIST_VIEW(inner)) {
        if (GTK_IS_OVERLAY(inner)) inner = gtk_overlay_get_child(GTK_OVERLAY(inner));
        else if (GTK_IS_SCROLLED_WINDOW(inner)) inner = gtk_scrolled_window_get_child(GTK_SCROLLED_WINDOW(inner));
        else if (GTK_IS_VIEWPORT(inner)) inner = gtk_viewport_get_child(GTK_VIEWPORT(inner));
        else if (GTK_IS_BOX(inner)) {
            GtkWidget* list = gtk_widget_get_last_child(inner);
            inner = list && GTK_IS_LIST_BOX(list) ? list : nullptr;
        } else return nullptr;
    }
    return inner == widget ? nullptr : inner;
}

// The list of options a drop-down opens: a screen reader names it as the
// keyboard enters it, by its class unless the drop-down's name is on it.
GtkWidget* options_list(GtkWidget* widget) {
    if (!GTK_IS_DROP_DOWN(widget)) return nullptr;
    std::vector<GtkWidget*> pending{widget};
    while (!pending.empty()) {
        GtkWidget* at = pending.back();
        pending.pop_back();
        if (GTK_IS_LIST_VIEW(at)) return at;
        for (GtkWidget* child = gtk_widget_get_first_child(at); child; child = gtk_widget_get_next_sibling(child))
            pending.push_back(child);
    }
    return nullptr;
}

// The list row whose cell holds the widget as its content; a widget deeper
// in the row (its mark, its buttons) names only itself.
GtkWidget* row_around(GtkWidget* content) {
    GtkWidget* cell = gtk_widget_get_parent(content);
    if (!cell::is_cell(cell)) return nullptr;
    GtkWidget* row = gtk_widget_get_parent(cell);
    if (!row || gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(row)) != GTK_ACCESSIBLE_ROLE_LIST_ITEM) return nullptr;
    return row;
}

// A character that reads right to left, or turns what follows so: one of a
// right-to-left script (its digits included), or a right-to-left control.
bool reads_right_to_left(gunichar character) {
    constexpr std::array right_to_left_scripts{
        G_UNICODE_SCRIPT_ARABIC,  G_UNICODE_SCRIPT_HEBREW,    G_UNICODE_SCRIPT_SYRIAC,
        G_UNICODE_SCRIPT_THAANA,  G_UNICODE_SCRIPT_NKO,       G_UNICODE_SCRIPT_SAMARITAN,
        G_UNICODE_SCRIPT_MANDAIC, G_UNICODE_SCRIPT_ADLAM,     G_UNICODE_SCRIPT_HANIFI_ROHINGYA,
    };
    const bool control = character == 0x200F || character == 0x061C || character == 0x202B || character == 0x202E ||
                         character == 0x2067;
    return control || std::ranges::find(right_to_left_scripts, g_unichar_get_script(character)) != right_to_left_scripts.end();
}

bool holds_right_to_left(std::string_view text) {
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return true;
    for (const char* at = text.data(); at < text.data() + text.size(); at = g_utf8_next_char(at))
        if (reads_right_to_left(g_utf8_get_char(at))) return true;
    return false;
}

} // namespace

std::string shown_label_text(GtkWidget* label, std::string_view text) {
    if (gtk_widget_get_direction(label) == GTK_TEXT_DIR_RTL || holds_right_to_left(text)) return std::string(text);
    return spoken_text(text);
}

void set_accessible_name(GtkWidget* widget, std::string_view name) {
    const std::string spoken = spoken_text(name);
    label(widget, spoken);
    g_object_set_data_full(G_OBJECT(widget), kNameKey, g_strdup(spoken.c_str()), g_free);
    if (GtkWidget* part = focused_part(widget)) label(part, spoken);
    if (GtkWidget* rows = shown_rows(widget)) label(rows, spoken);
    if (GtkWidget* options = options_list(widget)) label(options, spoken);
    if (GtkWidget* row = row_around(widget)) label(row, spoken);
}

void name_shown_text(GtkWidget* label, std::string_view text) {
    const std::string spoken = spoken_text(text);
    if (spoken.size() != text.size()) set_accessible_name(label, spoken);
}

void name_by_placeholder(GtkWidget* widget, std::string_view placeholder) {
    if (placeholder.empty() || g_object_get_data(G_OBJECT(widget), kNameKey)) return;
    const std::string spoken = spoken_text(placeholder);
    label(widget, spoken);
    if (GtkWidget* part = focused_part(widget)) label(part, spoken);
}

void read_as_group(GtkWidget* paned) { g_object_set(paned, "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr); }

void hide_decoration(GtkWidget* image) {
    if (image) gtk_accessible_update_state(GTK_ACCESSIBLE(image), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
}

namespace {

void collect_labels(GtkWidget* widget, std::vector<GtkWidget*>& labels) {
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        if (GTK_IS_LABEL(child)) labels.push_back(child);
        else collect_labels(child, labels);
    }
}

// GTK 4.8 names nothing by a labelled-by relation: the texts are copied.
void name_after_labels(GtkWidget* region) {
    std::vector<GtkWidget*> labels;
    collect_labels(region, labels);
    std::string name;
    for (GtkWidget* shown : labels) {
        const std::string text = spoken_text(gtk_label_get_text(GTK_LABEL(shown)));
        if (text.empty()) continue;
        if (!name.empty()) name += ' ';
        name += text;
    }
    label(region, name);
}

} // namespace

void name_by_shown_labels(GtkWidget* region) {
    name_after_labels(region);
    std::vector<GtkWidget*> labels;
    collect_labels(region, labels);
    // The labels go with the region, and their handlers with them.
    for (GtkWidget* shown : labels)
        connect<void(GObject*, GParamSpec*)>(shown, "notify::label", [region](GObject*, GParamSpec*) {
            name_after_labels(region);
        });
}

void describe_chosen_option(GtkWidget* drop_down, std::string_view option) {
    if (GtkWidget* part = focused_part(drop_down))
        gtk_accessible_update_property(GTK_ACCESSIBLE(part), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                       spoken_text(option).c_str(), -1);
}

void hide_secret_text(GtkWidget* entry, std::optional<bool> hidden_by_record) {
    if (!entry_text(entry)) return;
    // Kept on the entry for the calls that change only its secrecy.
    constexpr const char* record_hidden_key = "kuv-record-hidden";
    if (hidden_by_record) g_object_set_data(G_OBJECT(entry), record_hidden_key, GINT_TO_POINTER(*hidden_by_record));
    const bool secret = hides_characters(entry) && !masked_text(entry);
    const bool hidden = secret || g_object_get_data(G_OBJECT(entry), record_hidden_key) != nullptr;
    gtk_accessible_update_state(GTK_ACCESSIBLE(entry), GTK_ACCESSIBLE_STATE_HIDDEN, hidden, -1);
}

void name_row_after_content(GtkWidget* cell) {
    for (GtkWidget* child = gtk_widget_get_first_child(cell); child; child = gtk_widget_get_next_sibling(child)) {
        const auto* name = static_cast<const char*>(g_object_get_data(G_OBJECT(child), kNameKey));
        GtkWidget* row = name ? row_around(child) : nullptr;
        if (row) label(row, name);
    }
}

void name_icon_buttons_by_tooltip(GtkWidget* root) {
    for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
        name_icon_buttons_by_tooltip(child);
    if (!GTK_IS_BUTTON(root) || gtk_button_get_label(GTK_BUTTON(root))) return;
    if (const char* tooltip = gtk_widget_get_tooltip_text(root)) set_accessible_name(root, tooltip);
}

void name_unnamed(GtkWidget* root, GType kind, std::string_view name) {
    for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
        name_unnamed(child, kind, name);
    if (G_TYPE_CHECK_INSTANCE_TYPE(root, kind) && !g_object_get_data(G_OBJECT(root), kNameKey))
        set_accessible_name(root, name);
}

} // namespace kuv::gtk
