// The native side of an outline node: a GtkListView over a tree list model
// whose items are the row ids written in decimal. Expansion and selection
// are kept in step with the framework both ways: the framework's own
// changes are not reported back, the user's are.
#pragma once

#include <kuv/list/native_outline.hpp>

#include <gtk/gtk.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace kuv::gtk::lists {

// A new floating outline widget (a scrolled window around the view). A
// secondary click or a long press on a row opens the menu the
// configuration builds for it.
//
// The outline's record is kept under its node key until the node goes: a
// node made later in the same slot has another key and starts afresh.
GtkWidget* new_outline_view(std::uint64_t node_key);
// The outline node is destroyed: its record goes.
void forget_outline(std::uint64_t node_key);
// Whether the widget is the scrolled window of a live outline.
bool is_outline_view(GtkWidget* outer);
// Gives the keyboard to the outline's view, on the first selected row
// where GTK shows it, as focus_list does for a list. False when the widget
// is no outline.
bool focus_outline(GtkWidget* outer);

// Installs the configuration and builds the model from it. These do
// nothing for a node key that names no outline.
void configure_outline(std::uint64_t node_key, std::shared_ptr<const NativeOutlineConfig> config);
// Builds the model again, keeping the expanded and selected rows.
void reload_outline(std::uint64_t node_key);
void set_outline_row_expanded(std::uint64_t node_key, RowId row, bool expanded);
void select_outline_row(std::uint64_t node_key, RowId row);
// Selects exactly these rows; a single selection the first of them shown.
void set_outline_selection(std::uint64_t node_key, std::vector<RowId> rows);

// The row id an item's text names: decimal digits with an optional "+".
std::optional<RowId> row_id_of(std::string_view text);

// The rows the outline shows, in order, with their depth; the selected ids.
struct OutlineRow {
    RowId id = 0;
    std::uint32_t depth = 0;
    bool expanded = false;
    friend bool operator==(const OutlineRow&, const OutlineRow&) = default;
};
std::vector<OutlineRow> outline_rows(GtkWidget* outer);
std::vector<RowId> outline_selection(GtkWidget* outer);
GtkListView* outline_list_view(GtkWidget* outer);
// The cells bound to shown rows, by row id.
std::map<RowId, GtkWidget*> outline_bound_cells(GtkWidget* outer);

} // namespace kuv::gtk::lists
