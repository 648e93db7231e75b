/*
 * Reads back what a list or outline widget shows, asking for a list snapshot first and trying the
 * outline only when there is none. Both paths give the total row count and the selection, then add
 * an entry only for rows that have a cell. The entries can therefore be fewer than the count, and
 * an entry's index need not be its row's position.
 */
#include "shown_rows.hpp"

#include "list_view.hpp"
#include "outline_view.hpp"

#include <algorithm>
#include <string>

namespace kuv::gtk::lists {
namespace {

// The texts of the labels a cell holds, depth first, joined by ", ".
void collect_texts(GtkWidget* widget, std::string& joined) {
    if (GTK_IS_LABEL(widget)) {
        const char* text = gtk_label_get_text(GTK_LABEL(widget));
        // Empty labels add no separator: "A", "" and "B" give "A, B".
        if (text && *text) {
            if (!joined.empty()) joined += ", ";
            joined += text;
        }
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        collect_texts(child, joined);
}

std::string cell_texts(GtkWidget* cell) {
    std::string joined;
    collect_texts(cell, joined);
    return joined;
}

ShownRows list_rows(const ListSnapshot& snapshot) {
    ShownRows shown{{snapshot.rows, snapshot.selected}, {}};
    // Entries follow the order of `bound`; a cell whose position is past the count is left out.
    for (const ShownRow& row : snapshot.bound)
        if (row.position < snapshot.rows) shown.rows.push_back({cell_texts(row.cell)});
    return shown;
}

ShownRows outline_shown_rows(GtkWidget* outer) {
    const std::vector<OutlineRow> rows = outline_rows(outer);
    const std::vector<RowId> selected = outline_selection(outer);
    const std::map<RowId, GtkWidget*> cells = outline_bound_cells(outer);
    ShownRows shown{{rows.size(), std::nullopt}, {}};
    for (std::size_t position = 0; position < rows.size(); ++position) {
        const OutlineRow& row = rows[position];
        // The selection comes as ids, so the position is found on the walk. With ids 7 and 3
        // selected in rows 3, 5, 7, the topmost wins: position 0.
        if (!shown.choice.selected && std::ranges::find(selected, row.id) != selected.end())
            shown.choice.selected = position;
        if (const auto cell = cells.find(row.id); cell != cells.end())
            shown.rows.push_back({cell_texts(cell->second), row.expanded});
    }
    return shown;
}

} // namespace

std::optional<ShownRows> shown_rows(GtkWidget* outer) {
    if (const auto snapshot = list_snapshot(outer)) {
        if (snapshot->splice_pending) return std::nullopt;
        return list_rows(*snapshot);
    }
    if (is_outline_view(outer)) return outline_shown_rows(outer);
    return std::nullopt;
}

} // namespace kuv::gtk::lists
