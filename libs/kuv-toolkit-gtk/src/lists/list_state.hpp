// The record behind one list widget, shared by the binding, splicing,
// selection and scrolling code of the list view.
#pragma once

#include "list_view.hpp"
#include "row_count_model.hpp"

#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <unordered_map>
#include <unordered_set>

namespace kuv::gtk::lists {

// A row cell GTK has bound to a position.
struct BoundRow {
    WeakRef<GtkListItem> item;
    std::uint64_t identity = 0;
    // The height the framework measured for the content; 0 before it did.
    double height = 0;
    // Whether the framework built the row's content: GTK binds far more
    // rows than it shows, and only rows near the visible ones get content.
    bool filled = false;
};

// A cell's row between GTK's unbind and the bind that may follow it.
struct UnboundRow {
    BoundRow row;
    std::uint32_t position = 0;
};

// A cell the list shows apart from its rows, over the scrolled window, with
// content built under a key of its own: the pinned header, the empty view.
struct SideCell {
    GtkWidget* cell = nullptr;  // owned by the overlay around the scrolled window
    std::optional<CellKey> key;  // of the content, while built
    double height = 0;
};

// The header of the section at the top, shown pinned above the rows while
// its own row is scrolled out of view. The copy is a side cell, so the
// header's row keeps its cell.
struct PinnedHeader {
    SideCell side;
    std::optional<std::uint64_t> position;  // of the header shown; none while hidden
};

// What stands in for rows while the list has none: a side cell, beside the
// rows rather than one of them, with content built while it is wanted.
struct EmptyView {
    SideCell side;
    bool wanted = false;
};

// What a queued reload points at their rows again: the cells whose position
// now carries another row, or every cell, when a new configuration dropped
// the content of them all.
enum class Reload : std::uint8_t { None, MovedCells, EveryCell };

struct ListState {
    std::uint64_t node_key = 0;
    GObjectPtr<KuvRowCount> model;
    GtkSingleSelection* selection = nullptr;  // owned by the view; null when nothing is selectable
    GtkListView* list_view = nullptr;
    GtkScrolledWindow* scrolled = nullptr;
    std::shared_ptr<const NativeListConfig> config;

    std::uint32_t stored_selection = GTK_INVALID_LIST_POSITION;
    bool selection_muted = false;
    // A selection asked for while a splice is scheduled counts positions of
    // the rows after it, so it is applied once the splice is done.
    bool selection_after_splice = false;

    std::vector<Splice> pending;
    Reload reload = Reload::None;
    // Rows whose content the tree let go of when the reload was asked for;
    // their cells are bound again when it is applied, even where the rows
    // came back to the same places meanwhile.
    std::unordered_set<std::uint64_t> let_go_for_reload;
    bool splice_scheduled = false;
    std::uint64_t splice_generation = 0;
    std::uint64_t painted_generation = 0;
    bool report_pending = false;
    std::uint32_t report_retries = 0;
    // Rows of one known height: positions can be computed from offsets.
    bool uniform_rows = false;
    double row_estimate = 44;
    // The display rows visible at the last paint.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> visible;

    std::unordered_map<GtkWidget*, BoundRow> bound;
    // While a plan of splices is applied, the rows at the positions GTK binds
    // are those after the last splice: the cells GTK binds meanwhile are
    // bound once they all are done, each once.
    bool binds_held = false;
    // In the order GTK bound them; a cell torn down meanwhile leaves the set.
    std::vector<GtkListItem*> held_binds;
    std::unordered_set<GtkListItem*> held_items;
    // Cells GTK unbound and may bind again at once: GTK 4.8 unbinds and binds
    // a cell whenever its position or selection changes, and a cell bound
    // again to the row it showed keeps its content, size and layout.
    std::unordered_map<GtkWidget*, UnboundRow> unbound;
    // The identity each cell showed last, for its tear-down.
    std::unordered_map<GtkWidget*, std::uint64_t> last_identity;
    // Rows whose content goes once this turn of the main loop is over,
    // unless a cell shows it by then.
    std::vector<std::uint64_t> content_to_release;
    // Near rows out of sight wait for content in a turn of their own.
    bool near_fill_scheduled = false;
    // The one row scroll allowed to drive the scrolled window.
    std::uint64_t scroll_id = 0;
    gulong after_paint = 0;
    gulong before_paint = 0;
    GdkFrameClock* frame_clock = nullptr;
    // Sectioned lists only.
    std::optional<PinnedHeader> pinned;
    std::optional<EmptyView> empty_view;
};

std::shared_ptr<ListState> list_state_for(GtkWidget* outer);
std::weak_ptr<ListState> weak_state_of(GtkWidget* outer);

// Where a bound row stands, relative to the visible area.
struct RowBounds {
    std::uint32_t position = 0;
    double y = 0;
    double height = 0;
};
// The bound rows GTK shows, ordered by position.
std::vector<RowBounds> bound_bounds(const ListState& state);

// The position GTK bound the cell to, or none when it is not bound.
std::optional<std::uint32_t> bound_position(const BoundRow& row);

// Lets go of the rows' content after this turn of the main loop, unless a
// cell shows it by then: a row out of sight keeps nothing built, though GTK
// keeps a cell bound for it.
void release_content_unless_shown(const std::shared_ptr<ListState>& state, const std::vector<std::uint64_t>& identities);

// Binds the item's cell to its position: flags, content, layout.
void bind_item(const std::shared_ptr<ListState>& state, GtkListItem* item, bool resize);
// Binds the cells GTK bound while binds were held, each once.
void bind_held_cells(const std::shared_ptr<ListState>& state);

// The model position of a bound cell's row as its bind or the last splice
// left it; none while the cell is unbound.
void store_row_position(GtkWidget* cell, std::uint32_t position);
void forget_row_position(GtkWidget* cell);
std::optional<std::uint32_t> stored_row_position(GtkWidget* cell);

// The bound cells and their rows, ordered by position.
std::vector<std::pair<GtkWidget*, std::uint32_t>> bound_in_order(const ListState& state);

// Applies the row deltas queued for the list, if any, in one splice.
void apply_pending_deltas(const std::shared_ptr<ListState>& state);
// Queues display splices, or a reload when none are given, applied once
// from an idle callback however many come before it.
void queue_deltas(const std::shared_ptr<ListState>& state, std::optional<DisplaySplices> deltas);

// After a paint: the visible rows go to the framework when a report is due.
void report_visible_rows(ListState& state);

// The user's scrolling of the list, heard from its scrolled window: it ends
// a running row scroll.
void follow_user_scrolling(const std::shared_ptr<ListState>& state);
// The user moved the view: a running row scroll ends where it stands.
void user_scrolled(ListState& state);

// The visible rows after a paint, or none before the list has a page.
std::optional<std::pair<std::uint64_t, std::uint64_t>> visible_rows(const ListState& state);

// Rows that came near the visible ones get content, rows far from them let
// theirs go.
void fill_near_rows(const std::shared_ptr<ListState>& state);

// Where a list keeps one of its side cells; null when it has none.
using SideCellOf = SideCell* (*)(ListState& state);
// A new hidden side cell in the overlay around the scrolled window, as tall
// as the tree measured its content at the cell's width.
GtkWidget* add_side_cell(const std::shared_ptr<ListState>& state, GtkWidget* overlay, SideCellOf side_of,
                         const char* css_class);
// Takes the content's height from the tree after it was laid out at `width`.
void take_side_height(ListState& state, SideCell& side, double width);

// Adds the pinned header's cell to the overlay around the scrolled window.
void add_pinned_header(const std::shared_ptr<ListState>& state, GtkWidget* overlay);
// After a paint: pins the header of the section at the top, or hides it.
void update_pinned_header(const std::shared_ptr<ListState>& state);
// A new configuration dropped every cell: nothing is pinned any more.
void forget_pinned_header(ListState& state);

// Adds the empty view's cell to the overlay around the scrolled window.
void add_empty_view(const std::shared_ptr<ListState>& state, GtkWidget* overlay);
// A new configuration dropped every cell: the empty view's content too.
void forget_empty_view(ListState& state);

} // namespace kuv::gtk::lists
