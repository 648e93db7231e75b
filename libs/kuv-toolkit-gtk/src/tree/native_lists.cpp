// The native tree's side of list nodes: one cell per row key, a root node
// around the row widget the list view handed in, measured only while the
// view shows it; row updates go to the list view.
#include "../lists/list_view.hpp"

#include <kuv/core/core_state.hpp>
#include <kuv/layout/wrapper_layouts.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kuv::gtk {
namespace {

// Decides whether list_configure attaches a ListRows. With sections or decorations, a row's index
// and its place in the view can differ. Without them entry.rows stays null, and the list methods
// use the row index itself as the position.
bool needs_display_index(const ListDriver& driver) {
    return driver.sections.has_value() || DecorationFlags::of(driver).any();
}

// Rows get the platform's row insets and height only in a list that shows them.
std::shared_ptr<LayoutDelegate> cell_layout(const ListDriver& driver, CellKind kind, bool native) {
    const CellMargins margins = cell_margins(driver, kind, native);
    return std::make_shared<ListCellLayout>(margins.insets, margins.min_height);
}

GtkWidget* widget_of_handle(const NativeHandle& handle) { return static_cast<GtkWidget*>(handle.get()); }

} // namespace

// Null when the node is gone, holds no widget or holds one that is not a list view. Callers test
// for that and still keep the list's own entry up to date.
GtkWidget* NativeTree::list_widget(NodeId list) {
    const Node* found = live(list);
    GtkWidget* widget = found ? found->widget.get() : nullptr;
    return widget && lists::is_list_view(widget) ? widget : nullptr;
}

// The root has no parent and starts without a widget; hold_cell_widget then ties it to the row
// widget. It gets an owner of its own, apart from the content's owner that list_register_cell
// stores, and drop_cell disposes of both.
NodeId NativeTree::new_cell_root(GtkWidget* widget, std::shared_ptr<LayoutDelegate> delegate) {
    const NodeId root = create_node("kuv.list_cell", AnyValue{}, std::move(delegate), {}, kuv::NativeView::Without, kuv::MeasureBoundary::Stops, create_owner());
    hold_cell_widget(root, widget);
    return root;
}

// GTK recycles row widgets: the widget a row comes back in may have shown
// another row, whose root then lets go of it.
void NativeTree::hold_cell_widget(NodeId root, GtkWidget* widget) {
    Node* node = live(root);
    if (!node || !widget || node->widget.get() == widget) return;
    // Say root A holds W1 and root B holds W2, and A's row now comes back in W2. B lets go of W2
    // here, W1 is forgotten below, and W2 is then recorded for A.
    if (const auto holder = m_widget_nodes.get(widget); holder && *holder != root) {
        if (Node* previous = live(*holder)) previous->widget.reset();
    }
    // The old widget is forgotten only while the map still names this root. If another root has
    // taken it over since, the entry belongs to that root and must stay.
    if (GtkWidget* old = node->widget.get(); old && m_widget_nodes.get(old) == root)
        forget_widget(old);
    node->widget = GObjectPtr<GtkWidget>::share(widget);
    m_widget_nodes.insert(widget, root);
    sync_host(root);
}

// Owners go once the tree is free: their clean-ups may use it.
void NativeTree::drop_cell(RowCell cell) {
    // The owner is read before destroy, because the node can't be asked for it afterwards.
    const Node* root = live(cell.root);
    const Owner root_owner = root ? root->owner : Owner{};
    destroy(cell.root);
    // The owners are captured by value, since the clean-up may run after this call has returned.
    // The content's owner goes before the root's.
    run_or_defer([root_owner, content = cell.owner] {
        dispose_owner(content);
        dispose_owner(root_owner);
    });
}

// A width given through list_measure_row_at_width wins, then the width of the list's own frame,
// then that of the first window. The answer is 0 when none of them is known yet.
double NativeTree::row_width(NodeId view, const RowCell& cell) {
    if (cell.width) return *cell.width;
    if (const Node* found = live(view); found && found->frame) return found->frame->width;
    const Node* window = m_nodes.windows().empty() ? nullptr : live(m_nodes.windows().front());
    return window && window->frame ? window->frame->width : 0;
}

// Measures one live cell, stores its height, places its content and returns the old and new
// heights. An unknown or released cell gives an empty result and is left as it was.
RowHeights NativeTree::measure_list_cell(NodeId list, ListEntry& entry, std::uint64_t key, double width) {
    auto found = entry.cells.find(key);
    if (found == entry.cells.end() || !found->second.live) return {};
    RowCell& cell = found->second;
    // Kept so that relayout_cells can measure the cell again at the same width without asking the
    // view.
    cell.measured_width = width;
    const ListDriver& driver = *entry.driver;
    auto measured = [&] { return measure_node(cell.root, {width, std::nullopt}).height; };
    double height = 0;
    switch (cell.kind) {
    case CellKind::LeadingSpacer: height = driver.leading_spacer.length; break;
    case CellKind::TrailingSpacer: height = driver.trailing_spacer.length; break;
    case CellKind::Row: height = driver.fixed_row_height ? *driver.fixed_row_height : measured(); break;
    case CellKind::Empty: {
        // The empty view covers the list's whole area; a list sized by its
        // content takes the view's height, so a new one lays the list out again.
        const double content = measured();
        // The content's height is compared here, not the final one, which also depends on the
        // list's frame. Comparing the final height would hide a change in the content whenever the
        // frame is the taller of the two.
        if (std::abs(content - std::exchange(entry.empty_view_height, content)) > lists::row_height_tolerance)
            mark_needs_layout(list);
        const Node* view = live(list);
        // With content of 120 in a list 400 high the cell is 400 high; content of 500 makes it
        // 500. Before the list has a frame, the content alone decides.
        height = std::max(content, view && view->frame ? view->frame->height : 0.0);
        break;
    }
    default: height = measured(); break;
    }
    const std::optional<double> previous = cell.height;
    cell.height = height;
    // A first measure always counts as a change. A later one within the tolerance does not, so
    // tiny rounding differences set off no further layout.
    const bool changed = !previous || std::abs(*previous - height) > lists::row_height_tolerance;
    // The view is told only when a known height changes. A first height reaches the caller through
    // the return value, with 0 as the old one.
    if (previous && changed) {
        if (GtkWidget* widget = list_widget(list)) lists::row_height_changed(widget, key, height);
    }
    // The empty view is left out because its case above has already asked for a layout where one
    // was needed.
    if (changed && cell.kind != CellKind::Empty) relayout_if_sized_by_content(list, entry);
    // Placing happens even when the height is unchanged, since the content inside may have to
    // move. The root sits at the origin of its row widget.
    place_node(cell.root, {0, 0, width, height}, {});
    return {previous.value_or(0), height};
}

// Gathers cells from both lists and outlines and puts them in row order. place_node hands the
// result to show_direction for nodes that have a widget but no parent.
std::vector<HeldCell> NativeTree::held_cells() const {
    std::vector<RowHeldCell> cells;
    add_live_cells(m_lists, &RowCell::root, cells);
    add_live_cells(m_outlines, &RowCell::root, cells);
    return in_row_order(std::move(cells));
}

// Moves the element ids of a whole subtree into m_parked_ids, keyed by node. Nodes without an id
// are skipped, so parking the same subtree twice does not overwrite what the first call stored.
void NativeTree::park_element_ids(NodeId root) {
    Node* node = live(root);
    if (!node) return;
    if (node->element_id) m_parked_ids[root] = *std::exchange(node->element_id, std::nullopt);
    for (NodeId child : node->children) park_element_ids(child);
}

// The reverse of park_element_ids. Each parked id is moved back and its record erased, so a second
// call finds nothing to do.
void NativeTree::restore_element_ids(NodeId root) {
    Node* node = live(root);
    if (!node) return;
    if (auto parked = m_parked_ids.find(root); parked != m_parked_ids.end()) {
        node->element_id = std::move(parked->second);
        m_parked_ids.erase(parked);
    }
    for (NodeId child : node->children) restore_element_ids(child);
}

// A list counts as empty only when its driver has a builder for the empty view; without one, zero
// rows change nothing here. It runs after every reload or splice, once the view has been told of
// the change.
void NativeTree::apply_empty_rule(NodeId list, ListEntry& entry) {
    const bool empty = entry.driver->empty_builder && entry.driver->row_count() == 0;
    // The last rows left: none is selected, and no row that comes later.
    if (!entry.empty && empty) select_list_position(list, std::nullopt, RowReveal::SelectOnly, ScrollMotion::Instant);
    // Switching between rows and the empty view always asks for a layout. Otherwise only a list
    // sized by its content needs one.
    if (entry.empty != empty) mark_needs_layout(list);
    else relayout_if_sized_by_content(list, entry);
    // Stored only after both comparisons above, which need the earlier state. content_height reads
    // it to choose between the empty view and the rows.
    entry.empty = empty;
    if (GtkWidget* widget = list_widget(list)) lists::show_empty_view(widget, empty);
}

// Answers the height of the whole content, partly estimated from the cells measured so far.
// natural_size asks for it when a list is proposed no height.
std::optional<double> NativeTree::content_height(NodeId list, std::optional<double> width) {
    const auto found = m_lists.find(list);
    if (found == m_lists.end()) return std::nullopt;
    ListEntry& entry = found->second;
    // From here on, changes in row heights lay the list out again. The mark lasts until
    // list_configure replaces the entry.
    entry.sized_by_content = true;
    double measured = 0;
    std::uint64_t measured_cells = 0;
    for (const auto& [key, cell] : entry.cells) {
        if (!cell.live) continue;
        if (cell.kind == CellKind::Empty) {
            if (entry.empty) return measure_node(cell.root, {width, std::nullopt}).height;
        } else if (cell.height && !entry.empty) {
            measured += *cell.height;
            ++measured_cells;
        }
    }
    // With nothing measured there is no average to work from, and the division below would be by
    // zero. natural_size then falls back to its other ways of sizing.
    if (measured_cells == 0) return std::nullopt;
    // Rows the view has not bound yet are not built to be measured.
    const std::uint64_t shown = entry.rows ? entry.rows->len() : entry.driver->row_count();
    // The subtraction is guarded because the counts are unsigned and would wrap if more cells were
    // measured than are shown.
    const std::uint64_t unmeasured = shown > measured_cells ? shown - measured_cells : 0;
    // Each unmeasured row counts as an average one. With 3 cells measuring 120 together and 10
    // shown, the other 7 add 7 * 120 / 3 = 280, giving 400.
    return measured + static_cast<double>(unmeasured) * measured / static_cast<double>(measured_cells);
}

void NativeTree::relayout_if_sized_by_content(NodeId list, const ListEntry& entry) {
    if (entry.sized_by_content) mark_needs_layout(list);
}

// No position clears the selection. Movement is animated only if it was asked for and the system
// does not ask for reduced motion.
void NativeTree::select_list_position(NodeId list, std::optional<std::uint64_t> position, RowReveal reveal,
                                      ScrollMotion motion) {
    if (GtkWidget* widget = list_widget(list))
        lists::select_in_list(widget, position, reveal == RowReveal::ScrollIntoView,
                              motion == ScrollMotion::Animated && !system_reduce_motion());
}

// The cells are moved out and their entries erased before any is dropped. Destroying nodes inside
// the loops would be risky if it reached back into these maps.
void NativeTree::forget_collections(NodeId id) {
    m_parked_ids.erase(id);
    std::vector<RowCell> gone;
    if (auto list = m_lists.find(id); list != m_lists.end()) {
        for (auto& [key, cell] : list->second.cells) gone.push_back(std::move(cell));
        m_lists.erase(list);
    }
    if (auto outline = m_outlines.find(id); outline != m_outlines.end()) {
        for (auto& [key, cell] : outline->second.cells) gone.push_back(std::move(cell));
        m_outlines.erase(outline);
    }
    for (RowCell& cell : gone) drop_cell(std::move(cell));
}

// Runs at the end of layout_if_needed, because cell roots hang under no window and the pass over
// the windows does not reach them.
void NativeTree::relayout_cells() {
    std::vector<std::pair<NodeId, std::uint64_t>> lists_due;
    for (const auto& [list, entry] : m_lists) {
        for (const auto& [key, cell] : entry.cells) {
            const Node* root = live(cell.root);
            // An empty measure cache on the root means its content changed since it was last
            // measured. Cells never measured have no width to repeat and wait for the view.
            if (cell.live && cell.measured_width && root && root->measures.empty()) lists_due.emplace_back(list, key);
        }
    }
    // The due cells are collected first and looked up again one by one, so that a list or cell
    // that goes away while another is measured is skipped.
    for (const auto& [list, key] : lists_due) {
        auto entry = m_lists.find(list);
        if (entry == m_lists.end()) continue;
        if (auto cell = entry->second.cells.find(key); cell != entry->second.cells.end())
            measure_list_cell(list, entry->second, key, *cell->second.measured_width);
    }
    for (auto& [outline, entry] : m_outlines) {
        for (auto& [row, cell] : entry.cells) {
            const Node* root = live(cell.root);
            if (cell.measured_width && root && root->measures.empty()) measure_outline_cell(entry, cell, *cell.measured_width);
        }
    }
}

// True when no list view reports being busy. A list without a list view widget does not hold the
// answer back.
bool NativeTree::lists_settled() {
    return std::ranges::none_of(m_lists, [&](const auto& entry) {
        GtkWidget* widget = list_widget(entry.first);
        return widget && lists::list_is_busy(widget);
    });
}

void NativeTree::list_configure(NodeId list, std::shared_ptr<ListDriver> driver) {
    if (!live(list) || !driver) return;
    // The view binds every row again for the new driver: the old cells go.
    forget_collections(list);
    // The entry has to be filled before configure_list runs: the view's binding comes back through
    // list_cell, which answers with nothing for a list that has no entry.
    ListEntry& entry = m_lists[list];
    entry.driver = std::move(driver);
    entry.rows = needs_display_index(*entry.driver) ? ListRows::attach(list, entry.driver) : nullptr;
    auto config = std::make_shared<const NativeListConfig>(ListDriver::native_config(list, entry.driver, entry.rows));
    if (GtkWidget* widget = list_widget(list)) lists::configure_list(widget, std::move(config));
}

std::shared_ptr<ListDriver> NativeTree::list_driver(NodeId list) {
    auto entry = m_lists.find(list);
    return entry == m_lists.end() ? nullptr : entry->second.driver;
}

void NativeTree::list_reload(NodeId list) {
    auto entry = m_lists.find(list);
    if (entry == m_lists.end()) return;
    if (entry->second.rows) entry->second.rows->set_dirty();
    if (GtkWidget* widget = list_widget(list)) {
        // Until GTK binds them again, cells left showing another row keep
        // their content out of reach: a row that vanished is never found.
        for (const CellKey moved : lists::cells_a_reload_moves(widget)) list_release_cell(list, moved);
        // No splices are passed, unlike in list_apply_display_splices, since what changed is not
        // known in detail here. The cells above are released first.
        lists::queue_list_deltas(widget, std::nullopt);
    }
    apply_empty_rule(list, entry->second);
}

void NativeTree::list_apply_display_splices(NodeId list, DisplaySplices splices) {
    auto entry = m_lists.find(list);
    if (entry == m_lists.end()) return;
    if (entry->second.rows) entry->second.rows->set_dirty();
    if (GtkWidget* widget = list_widget(list)) lists::queue_list_deltas(widget, std::move(splices));
    apply_empty_rule(list, entry->second);
}

// The splices are translated into display positions before list_apply_display_splices marks the
// rows dirty. When no translation is possible, the whole list is reloaded.
void NativeTree::list_apply_row_splices(NodeId list, RowSplices splices) {
    auto entry = m_lists.find(list);
    if (entry == m_lists.end()) return;
    auto shown = display_splices(*entry->second.driver, entry->second.rows.get(), std::move(splices));
    if (shown) list_apply_display_splices(list, std::move(*shown));
    else list_reload(list);
}

// The List's selection: at most one row, shown selected without being
// reported back as the user's choice and without scrolling to it.
void NativeTree::list_update_prop(NodeId list, std::vector<std::uint64_t> rows) {
    auto entry = m_lists.find(list);
    if (entry == m_lists.end()) return;
    std::optional<std::uint64_t> position;
    // Only the first row counts. No rows, or a row without a display position, clears the
    // selection.
    if (!rows.empty()) position = entry->second.rows ? entry->second.rows->display_position(rows.front()) : rows.front();
    select_list_position(list, position, RowReveal::SelectOnly, ScrollMotion::Instant);
}

// GTK's list view has no option the byte could set.
void NativeTree::list_set_option(NodeId, std::uint8_t) {}

// The row argument only tells whether to select or to clear; the position comes from the index.
void NativeTree::list_select_row(NodeId list, std::optional<std::uint64_t> row, std::uint64_t index, RowReveal reveal,
                                 ScrollMotion motion) {
    auto entry = m_lists.find(list);
    if (entry == m_lists.end()) return;
    const std::uint64_t count = entry->second.driver->row_count();
    // Leaving here also keeps count - 1 below from wrapping around at zero.
    if (count == 0) return;
    std::optional<std::uint64_t> position;
    if (row) {
        // An index past the end falls on the last row: with 5 rows, index 9 becomes 4. If the row
        // has no display position, this index is used as it stands.
        position = std::min(index, count - 1);
        if (entry->second.rows) {
            if (const auto shown = entry->second.rows->display_position(*position)) position = shown;
        }
    }
    select_list_position(list, position, reveal, motion);
}

// The list's own scroll to its end goes there without animation, whatever
// motion was asked for.
void NativeTree::list_scroll_to_end(NodeId list, ScrollMotion) {
    auto entry = m_lists.find(list);
    GtkWidget* widget = list_widget(list);
    if (entry == m_lists.end() || !widget || entry->second.driver->row_count() == 0) return;
    lists::scroll_to_row(widget, std::nullopt, lists::RowAlignment::Nearest, false);
}

// Selecting alone does not scroll; the scroll follows the tree's motion rule.
void NativeTree::select_and_reveal(NodeId list, std::optional<std::uint64_t> position, ScrollMotion motion) {
    select_list_position(list, position, RowReveal::SelectOnly, motion);
    if (GtkWidget* widget = list_widget(list))
        lists::scroll_to_row(widget, position, lists::RowAlignment::Nearest, animates(motion));
}

// Answers false for edges other than top and bottom. The list must have an entry by then, because
// at() throws for one that is unknown.
bool NativeTree::scroll_list_to_edge(NodeId list, ScrollEdge edge, ScrollMotion motion) {
    if (edge != ScrollEdge::Top && edge != ScrollEdge::Bottom) return false;
    // An empty list is at both of its edges already.
    if (m_lists.at(list).driver->row_count() == 0) return true;
    const std::optional<std::uint64_t> first = 0;
    // The top selects and reveals position 0. The bottom passes no position, which clears the
    // selection and scrolls to the end.
    select_and_reveal(list, edge == ScrollEdge::Top ? first : std::nullopt, motion);
    return true;
}

// The entry is found by the identity the cell was built for.
bool NativeTree::reveal_list_cell(NodeId cell_root, ScrollMotion motion) {
    for (const auto& [list, entry] : m_lists) {
        const auto cell = std::ranges::find_if(entry.cells, [&](const auto& held) { return held.second.root == cell_root; });
        if (cell == entry.cells.end()) continue;
        const auto position = entry_position(*entry.driver, entry.rows.get(), cell->first);
        if (!position) return false;
        select_and_reveal(list, position, motion);
        return true;
    }
    return false;
}

// A known cell of the same kind is revived and returned with its rebind. Otherwise the caller gets
// a new root and no rebind, and the list doesn't know that cell until list_register_cell is
// called.
CellBinding NativeTree::list_cell(NodeId list, std::uint64_t identity, NativeHandle cell_widget, CellKind kind,
                                  std::uint64_t value) {
    auto entry = m_lists.find(list);
    if (entry == m_lists.end()) return {};
    GtkWidget* widget = widget_of_handle(cell_widget);
    auto& cells = entry->second.cells;
    // A cell's layout is built for its kind, so an identity that returns as another kind can't
    // reuse the old root. The cell leaves the map before it is dropped.
    if (auto found = cells.find(identity); found != cells.end() && found->second.kind != kind) {
        RowCell replaced = std::move(found->second);
        cells.erase(found);
        drop_cell(std::move(replaced));
    }
    if (auto found = cells.find(identity); found != cells.end()) {
        RowCell& cell = found->second;
        cell.live = true;
        cell.value = value;
        // Ids parked by list_release_cell come back with the cell, but those hidden by
        // list_hide_cell_ids stay parked.
        if (!cell.ids_hidden) restore_element_ids(cell.root);
        hold_cell_widget(cell.root, widget);
        return {cell.rebind, cell.root};
    }
    return {std::nullopt, new_cell_root(widget, cell_layout(*entry->second.driver, kind, list_widget(list) != nullptr))};
}

void NativeTree::list_register_cell(NodeId list, std::uint64_t identity, NodeId cell, Owner owner,
                                    std::shared_ptr<const CellRebind> rebind, CellKind kind, std::uint64_t value) {
    auto entry = m_lists.find(list);
    if (entry == m_lists.end() || !live(cell)) return;
    entry->second.cells.insert_or_assign(
        identity, RowCell{.root = cell, .owner = owner, .rebind = std::move(rebind), .value = value, .kind = kind});
}

RowHeights NativeTree::list_measure_row(NodeId list, std::uint64_t identity) {
    auto entry = m_lists.find(list);
    if (entry == m_lists.end()) return {};
    auto cell = entry->second.cells.find(identity);
    if (cell == entry->second.cells.end()) return {};
    return measure_list_cell(list, entry->second, identity, row_width(list, cell->second));
}

// The width is kept in the cell, so later calls to list_measure_row use it ahead of the list's
// frame.
RowHeights NativeTree::list_measure_row_at_width(NodeId list, std::uint64_t identity, double width) {
    auto entry = m_lists.find(list);
    if (entry == m_lists.end()) return {};
    if (auto cell = entry->second.cells.find(identity); cell != entry->second.cells.end()) cell->second.width = width;
    return measure_list_cell(list, entry->second, identity, width);
}

// Gives 0 for an unknown, released or not yet measured cell alike, so 0 does not prove that a row
// has no height.
double NativeTree::list_row_height(NodeId list, std::uint64_t identity) {
    auto entry = m_lists.find(list);
    if (entry == m_lists.end()) return 0;
    auto cell = entry->second.cells.find(identity);
    if (cell == entry->second.cells.end() || !cell->second.live) return 0;
    return cell->second.height.value_or(0);
}

std::vector<std::uint64_t> NativeTree::list_live_row_keys(NodeId list) {
    std::vector<std::uint64_t> keys;
    if (auto entry = m_lists.find(list); entry != m_lists.end()) {
        for (const auto& [key, cell] : entry->second.cells)
            if (cell.live) keys.push_back(key);
    }
    return keys;
}

std::vector<BoundCell> NativeTree::list_live_cells(NodeId list) {
    std::vector<BoundCell> cells;
    if (auto entry = m_lists.find(list); entry != m_lists.end()) {
        for (const auto& [key, cell] : entry->second.cells)
            if (cell.live) cells.push_back(BoundCell{cell.rebind, key, cell.value, cell.kind});
    }
    return cells;
}

// Takes the cell out of use but keeps its root and owner, so list_cell can revive it. Its height
// is dropped, so content_height estimates the row again, and its ids are parked.
void NativeTree::list_release_cell(NodeId list, std::uint64_t identity) {
    auto entry = m_lists.find(list);
    if (entry == m_lists.end()) return;
    auto cell = entry->second.cells.find(identity);
    if (cell == entry->second.cells.end()) return;
    cell->second.live = false;
    // Read before the reset: a cell that had no height added nothing to the content's height, so
    // losing it needs no new layout.
    const bool measured = cell->second.height.has_value();
    cell->second.height.reset();
    park_element_ids(cell->second.root);
    if (measured && cell->second.kind != CellKind::Empty) relayout_if_sized_by_content(list, entry->second);
}

// Unlike list_release_cell, this ends the cell: its root is destroyed and its owners disposed of.
// It is moved out of the map first, so no lookup finds it while that happens.
void NativeTree::list_remove_cell(NodeId list, std::uint64_t identity) {
    auto entry = m_lists.find(list);
    if (entry == m_lists.end()) return;
    auto cell = entry->second.cells.find(identity);
    if (cell == entry->second.cells.end()) return;
    RowCell removed = std::move(cell->second);
    entry->second.cells.erase(cell);
    relayout_if_sized_by_content(list, entry->second);
    drop_cell(std::move(removed));
}

// The cell stays live and keeps its height; only its element ids are taken away. The flag stops
// list_cell from restoring them when the row is bound again.
void NativeTree::list_hide_cell_ids(NodeId list, std::uint64_t identity, double, double) {
    auto entry = m_lists.find(list);
    if (entry == m_lists.end()) return;
    auto cell = entry->second.cells.find(identity);
    if (cell == entry->second.cells.end()) return;
    cell->second.ids_hidden = true;
    park_element_ids(cell->second.root);
}

} // namespace kuv::gtk
