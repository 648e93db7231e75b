/*
 * Builds a row once as a fixed tree of widgets and refills that tree whenever its props change.
 * The parts hang on the row box as named data, so later calls need only the box to find them. A
 * new row is filled by the same path as an update, and that path also records the props under the
 * row. The record tells these rows from other widgets and lets them be shown again without their
 * caller, while what a row shows is read back from its widgets.
 */
#include "list_item_row.hpp"
#include "../lib/store_widgets.hpp"
#include "../tree/accessible_name.hpp"

#include "images/button_content.hpp"
#include "images/icon_cache.hpp"

#include <kuv/base/overloaded.hpp>

#include <string>
#include <vector>

namespace kuv::gtk::lists {
namespace {

// The row's parts, found again by name.
constexpr const char* leading_name = "kuv-leading";
constexpr const char* title_name = "kuv-title";
constexpr const char* subtitle_name = "kuv-subtitle";
constexpr const char* value_name = "kuv-value";
constexpr const char* check_name = "kuv-check";

// The props each live row shows; an entry goes with its row, so every row
// listed is alive.
WidgetStore<ListItemProps>& list_row_records() {
    // One store per thread, made on first use: a row shown on one thread is not found from
    // another.
    static thread_local WidgetStore<ListItemProps> records;
    return records;
}

// The row data holds bare pointers without a reference; the widget tree keeps the parts alive. A
// box that was not given its parts yields null.
GtkWidget* part(GtkWidget* row, const char* name) { return GTK_WIDGET(g_object_get_data(G_OBJECT(row), name)); }

// A symbol by the theme's or the cache's icon name, else drawn; a named
// image from the assets in its tint. Null when nothing resolves.
GtkWidget* leading_image(const LeadingImage& image) {
    return std::visit(Overloaded{
                          [](std::monostate) -> GtkWidget* { return nullptr; },
                          [](Symbol symbol) -> GtkWidget* {
                              if (const auto name = images::symbol_icon_name(symbol))
                                  return gtk_image_new_from_icon_name(name->c_str());
                              return images::symbol_image(symbol);
                          },
                          [](const NamedImage& named) -> GtkWidget* {
                              // The tint becomes a concrete colour here, at each showing, so an
                              // icon already made keeps its old colour until its row is shown
                              // again.
                              return images::asset_icon_image(
                                  named.name, named.tint ? std::optional(named.tint->resolve()) : std::nullopt);
                          },
                      },
                      image);
}

GtkWidget* new_text(bool secondary) {
    GtkWidget* label = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    gtk_widget_set_halign(label, GTK_ALIGN_START);
    if (secondary) {
        gtk_widget_add_css_class(label, "dim-label");
        gtk_widget_add_css_class(label, "caption");
    }
    return label;
}

// Without `hide_when_empty` the visibility is left alone, so an empty title keeps its label in the
// column.
void show_text(GtkWidget* label, const std::string& text, bool hide_when_empty) {
    gtk_label_set_text(GTK_LABEL(label), text.c_str());
    if (hide_when_empty) gtk_widget_set_visible(label, !text.empty());
}

// A label's text while the user can see it.
std::string visible_text(GtkWidget* label) {
    return gtk_widget_get_visible(label) ? gtk_label_get_text(GTK_LABEL(label)) : std::string();
}

} // namespace

GtkWidget* new_list_item_row(const ListItemProps& props) {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_widget_set_margin_top(row, 8);
    gtk_widget_set_margin_bottom(row, 8);
    GtkWidget* leading = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_valign(leading, GTK_ALIGN_CENTER);
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_valign(column, GTK_ALIGN_CENTER);
    // The column takes the spare width, which pushes the value and the check mark to the row's far
    // end.
    gtk_widget_set_hexpand(column, TRUE);
    GtkWidget* title = new_text(false);
    GtkWidget* subtitle = new_text(true);
    gtk_box_append(GTK_BOX(column), title);
    gtk_box_append(GTK_BOX(column), subtitle);
    GtkWidget* value = gtk_label_new("");
    gtk_widget_add_css_class(value, "dim-label");
    gtk_widget_add_css_class(value, "numeric");
    GtkWidget* check = gtk_image_new_from_icon_name("object-select-symbolic");
    hide_decoration(check);  // the row says it is chosen
    gtk_widget_add_css_class(check, "accent");
    for (GtkWidget* child : {leading, column, value, check}) gtk_box_append(GTK_BOX(row), child);
    const std::vector<std::pair<const char*, GtkWidget*>> parts{
        {leading_name, leading}, {title_name, title}, {subtitle_name, subtitle}, {value_name, value}, {check_name, check}};
    // The names must be attached before the first showing below, which finds each part through
    // them.
    for (const auto& [name, widget] : parts) g_object_set_data(G_OBJECT(row), name, widget);
    show_list_item(row, props);
    return row;
}

void show_list_item(GtkWidget* row, const ListItemProps& props) {
    // The box is emptied first, since appending alone would leave the earlier icon beside the new
    // one.
    GtkWidget* leading = part(row, leading_name);
    while (GtkWidget* old = gtk_widget_get_first_child(leading)) gtk_box_remove(GTK_BOX(leading), old);
    GtkWidget* icon = leading_image(props.leading_image);
    if (icon) {
        gtk_image_set_pixel_size(GTK_IMAGE(icon), 16);
        gtk_box_append(GTK_BOX(leading), icon);
    }
    // A hidden box takes neither width nor the row's 12 pixel spacing, so a row without an icon
    // starts at its title.
    gtk_widget_set_visible(leading, icon != nullptr);
    show_text(part(row, title_name), props.title, false);
    show_text(part(row, subtitle_name), props.subtitle, true);
    show_text(part(row, value_name), props.value, true);
    gtk_widget_set_visible(part(row, check_name), props.checked);

    const std::string label = joined_row_texts({props.title, props.subtitle, props.value});
    set_accessible_name(row, label);
    gtk_accessible_update_state(GTK_ACCESSIBLE(row), GTK_ACCESSIBLE_STATE_SELECTED, props.checked, -1);
    // Recorded on each showing, so a later refresh repeats the latest props and not those the row
    // was built with.
    list_row_records().insert(row, props);
}

// Checks the record before touching any part, because another widget has no parts to read.
std::optional<ShownListItem> shown_list_item(GtkWidget* row) {
    if (!list_row_records().contains(row)) return std::nullopt;
    const std::string texts = joined_row_texts(
        {visible_text(part(row, title_name)), visible_text(part(row, subtitle_name)), visible_text(part(row, value_name))});
    return ShownListItem{texts, gtk_widget_get_visible(part(row, check_name)) != FALSE};
}

// Goes through the full showing for each recorded row, which makes its icon anew and resolves the
// tint again.
void refresh_list_item_rows() {
    for (GtkWidget* row : widgets_in(list_row_records())) {
        // A copy: showing the row replaces its entry.
        if (const auto props = list_row_records().get(row)) show_list_item(row, ListItemProps(*props));
    }
}

} // namespace kuv::gtk::lists
