// The native side of a list node: a GtkListView over a string list with
// one empty item per display row, whose row cells the framework fills by
// position; a sectioned list pins the header of the section at the top,
// and a list without rows shows its empty view over the list view. Row
// deltas queue up and reach the model in one idle splice (or a reload when
// they do not fit); visible rows are reported after paints.
//
// The list's state is kept under its outer widget and goes with it; idle
// and frame callbacks hold it weakly, so a list torn down in between is left
// alone.
#pragma once

#include <kuv/list/native_list.hpp>
#include <kuv/list/row_diff.hpp>
#include <kuv/spec/list_props.hpp>

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kuv::gtk::lists {

// Row heights closer than this are the same height: a change below it is
// rounding, not a new height to lay the rows out for.
inline constexpr double row_height_tolerance = 0.25;

// A new floating list widget (an overlay on the scrolled window around the
// list view) for the node key; events go to that node in display positions.
GtkWidget* new_list_view(const ListProps& props, std::uint64_t node_key);
bool is_list_view(GtkWidget* outer);

// Gives the keyboard to the list view, on its selected row, or without one
// on the row that had it last, so the arrow keys move through the rows
// rather than scroll the window around them. False when the widget is no
// list.
bool focus_list(GtkWidget* outer);

// Installs the configuration and queues a reload that fills the model.
void configure_list(GtkWidget* outer, std::shared_ptr<const NativeListConfig> config);

// Queues display splices, or a reload when none are given.
void queue_list_deltas(GtkWidget* outer, std::optional<DisplaySplices> deltas);

// The rows of the bound cells whose position the configuration now answers
// with another row, or with none: a reload points those cells elsewhere.
// The list binds those cells again when it applies the reload.
std::vector<CellKey> cells_a_reload_moves(GtkWidget* outer);

// The row shown with the identity measured a new height.
void row_height_changed(GtkWidget* outer, std::uint64_t identity, double height);


// Selects the display position (none: clears) without reporting it back;
// `reveal` also scrolls the row into view. False when the widget is no list.
bool select_in_list(GtkWidget* outer, std::optional<std::uint64_t> position, bool reveal, bool animated);

// How a row scrolled to lines up with the visible area.
enum class RowAlignment : std::uint8_t { Nearest = 0, Start = 1, Centre = 2, End = 3 };

// Scrolls until the display row is in view (or to the end with none).
void scroll_to_row(GtkWidget* outer, std::optional<std::uint64_t> position, RowAlignment alignment, bool animated);

// What the list shows now, for checks from outside: the model's row count,
// the bound row cells by position, the selected position.
struct ShownRow {
    std::uint64_t position = 0;
    GtkWidget* cell = nullptr;
};
struct ListSnapshot {
    std::uint64_t rows = 0;
    std::vector<ShownRow> bound;
    std::optional<std::uint64_t> selected;
    // Whether deltas or a reload wait for their splice.
    bool splice_pending = false;
    std::uint64_t splices = 0;
};
std::optional<ListSnapshot> list_snapshot(GtkWidget* outer);

// Whether the list waits for a splice, or for the report of its visible
// rows while a report can still come (it then asks for another paint).
bool list_is_busy(GtkWidget* outer);

// The cell showing the pinned section header; null while none is pinned.
GtkWidget* pinned_header_of(GtkWidget* outer);

// Shows the configuration's empty view beside the rows, or takes it away,
// once the tree is free.
void show_empty_view(GtkWidget* outer, bool shown);
// The cell showing the empty view; null while none is shown.
GtkWidget* empty_view_of(GtkWidget* outer);

// The view and scrolled window inside the outer widget.
GtkListView* list_view_of(GtkWidget* outer);
GtkScrolledWindow* scrolled_window_of(GtkWidget* outer);

} // namespace kuv::gtk::lists
