/*
 * Plays the native list widget: one ListSim per list node holds the driver, the identities shown
 * in display order, the cells keyed by identity, and the selection. list_configure must come
 * first, since calls for an unknown list do nothing or, in show_all_rows, throw. A cell is handed
 * out by list_cell, stored by list_register_cell, measured while live, parked by list_release_cell
 * and destroyed by list_remove_cell. Data changes arrive as splices or as a full reload, and both
 * keep the shown identities and the empty view in step with the driver.
 */
#include <kuv/base/panic.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/layout/wrapper_layouts.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

namespace kuv::testing {

namespace {

// Sections and decorations add entries that are not rows, so display positions stop matching row
// indices. Without either the list has no ListRows and a position is used as the row itself.
bool needs_display_index(const ListDriver& driver) {
    return driver.sections.has_value() || DecorationFlags::of(driver).any();
}

// Builds a fresh display from the driver's present row count instead of asking the attached
// ListRows, so the result does not depend on whether that index has been marked dirty.
std::vector<std::uint64_t> identities_from(const ListDriver& driver) {
    SectionOf section_of;
    if (driver.sections) section_of = driver.sections->section_of;
    const Display display = build_display(driver.row_count(), section_of, DecorationFlags::of(driver));
    return entry_identities(display, driver.row_key);
}

// The cells stand as in a list that owns a native widget: with the
// platform's insets and minimum height, and the driver's insets.
std::shared_ptr<LayoutDelegate> list_cell_layout(const ListDriver& driver, CellKind kind) {
    const CellMargins margins = cell_margins(driver, kind, true);
    return std::make_shared<ListCellLayout>(margins.insets, margins.min_height);
}

// Rows take the driver's fixed height; headers and decorations measure
// their content.
std::optional<double> fixed_height_of(const HeadlessTree::ListSim& sim, const HeadlessTree::Cell& cell) {
    return cell.kind == CellKind::Row && sim.driver ? sim.driver->fixed_row_height : std::nullopt;
}

// Positions refer to the list as the earlier splices left it. A position equal to the size passes
// the check, which lets an insert append.
void apply_splice(std::vector<std::uint64_t>& shown, const Splice& splice, std::uint64_t inserted) {
    auto at = [&](std::uint64_t position) {
        if (position > shown.size()) throw Panic("headless list: splice position out of range");
        return shown.begin() + static_cast<std::ptrdiff_t>(position);
    };
    switch (splice.kind) {
    case SpliceKind::Insert: shown.insert(at(splice.first), inserted); break;
    case SpliceKind::Delete: shown.erase(at(splice.first)); break;
    // The target counts positions after the removal. Moving 1 to 3 in a, b, c, d first leaves a,
    // c, d and then gives a, c, d, b. The iterator is asked for anew each time because the erase
    // invalidates the old one.
    case SpliceKind::Move: {
        const std::uint64_t moved = *at(splice.first);
        shown.erase(at(splice.first));
        shown.insert(at(splice.second), moved);
        break;
    }
    }
}

// As the native selection model: a selected row keeps its selection while
// rows are inserted, removed or moved around it, and loses it when removed.
void shift_selection(std::vector<std::uint64_t>& selected, const Splice& splice) {
    std::vector<std::uint64_t> kept;
    for (std::uint64_t row : selected) {
        switch (splice.kind) {
        case SpliceKind::Insert:
            if (row >= splice.first) ++row;
            break;
        case SpliceKind::Delete:
            if (row == splice.first) continue;
            if (row > splice.first) --row;
            break;
        // Rows between the two ends close the gap. For a move from 1 to 3, row 1 becomes 3, row 2
        // becomes 1 and row 3 becomes 2; for a move from 3 to 1, row 3 becomes 1, row 1 becomes 2
        // and row 2 becomes 3.
        case SpliceKind::Move:
            if (row == splice.first) row = splice.second;
            else if (splice.first < row && row <= splice.second) --row;
            else if (splice.second <= row && row < splice.first) ++row;
            break;
        }
        kept.push_back(row);
    }
    selected = std::move(kept);
}

// The cells whose identity the list no longer shows; the empty view is no
// row and stays while it is shown.
std::vector<std::uint64_t> cells_not_shown(const HeadlessTree::ListSim& sim) {
    // The keys are asked from the config by position, not read from sim.shown, because entries
    // inserted by a splice stand there under a placeholder identity.
    std::set<std::uint64_t> shown;
    for (std::uint64_t position = 0; position < sim.shown.size(); ++position) shown.insert(sim.config.entry_key(position));
    // Collected into a list of their own, as list_reload erases from sim.cells while it walks the
    // result.
    std::vector<std::uint64_t> gone;
    for (const auto& [identity, cell] : sim.cells)
        if (!shown.contains(identity) && identity != sim.empty_view) gone.push_back(identity);
    return gone;
}

// As the native list: the empty view goes once rows come.
void let_empty_view_go(HeadlessTree::ListSim& sim) {
    // The field is emptied before the release call runs, so the same empty view is not released
    // twice.
    if (sim.empty_view && sim.driver->row_count() > 0) sim.config.release_cell(*std::exchange(sim.empty_view, std::nullopt));
}

} // namespace

// Looks up without creating an entry; null means the list was never configured or its cells were
// forgotten with its node.
HeadlessTree::ListSim* HeadlessTree::list_sim(NodeId list) {
    auto found = m_lists.find(list);
    return found == m_lists.end() ? nullptr : &found->second;
}

// Releases cells that are no longer shown, then asks the config to build every shown position, and
// last the empty view if the driver has no rows. Throws for a list that was not configured.
void HeadlessTree::show_all_rows(NodeId list) {
    ListSim& native = m_lists.at(list);
    for (const std::uint64_t identity : cells_not_shown(native)) native.config.release_cell(identity);
    for (std::uint64_t position = 0; position < native.shown.size(); ++position)
        native.config.build_cell(position, std::make_shared<int>(0));
    // As the native list: the empty view stands beside the rows while there are none.
    if (native.config.build_empty_view && native.driver->row_count() == 0)
        native.empty_view = native.config.build_empty_view(std::make_shared<int>(0));
}

// The driver is stored first because the display index and the config are both made from it.
// Configuring again replaces cells and shown identities but leaves the selection and the recorded
// calls as they were.
void HeadlessTree::list_configure(NodeId list, std::shared_ptr<ListDriver> driver) {
    note("list_configure");
    ListSim& sim = m_lists[list];
    sim.driver = std::move(driver);
    sim.rows = needs_display_index(*sim.driver) ? ListRows::attach(list, sim.driver) : nullptr;
    sim.config = ListDriver::native_config(list, sim.driver, sim.rows);
    sim.cells.clear();
    sim.empty_view.reset();
    sim.shown = identities_from(*sim.driver);
}

std::vector<HeldCell> HeadlessTree::held_cells() const {
    std::vector<RowHeldCell> cells;
    add_live_cells(m_lists, &Cell::node, cells);
    add_live_cells(m_outlines, &Cell::node, cells);
    return in_row_order(std::move(cells));
}

// The root gets an owner of its own, apart from the owner of the content. list_register_cell reads
// it back from the node so that remove_cell can dispose both.
NodeId HeadlessTree::create_cell_root(std::shared_ptr<LayoutDelegate> delegate) {
    return create_node("kuv.list_cell", AnyValue{}, std::move(delegate), {}, kuv::NativeView::Own, kuv::MeasureBoundary::Stops, create_owner());
}

// Owners are disposed once the tree is free again: their clean-ups may use it.
void HeadlessTree::remove_cell(Cell cell) {
    m_nodes.release(cell.node);
    // The owners are captured by value, as the cell itself is gone by the time a deferred run
    // comes. The content is disposed before the root that holds it.
    run_or_defer([root = cell.root_owner, content = cell.owner] {
        dispose_owner(content);
        dispose_owner(root);
    });
}

// Moves the cells out and drops the list's entry before removing anything, so a clean-up run by
// remove_cell finds no half-emptied entry.
void HeadlessTree::forget_cells_of(NodeId id) {
    std::vector<Cell> gone;
    auto take = [&](auto& sims) {
        auto found = sims.find(id);
        if (found == sims.end()) return;
        for (auto& entry : found->second.cells) gone.push_back(std::move(entry.second));
        sims.erase(found);
    };
    take(m_lists);
    take(m_outlines);
    for (Cell& cell : gone) remove_cell(std::move(cell));
}

// The first width known wins: the one kept by list_measure_row_at_width, then the list's own
// frame, then the first window's frame, and 0 when none has been laid out.
double HeadlessTree::cell_width(NodeId list, const Cell& cell) {
    if (cell.width) return *cell.width;
    if (const Node* found = live(list); found && found->frame) return found->frame->width;
    const Node* window = m_nodes.windows().empty() ? nullptr : live(m_nodes.windows().front());
    return window && window->frame ? window->frame->width : 0;
}

// An override beats the fixed height, which beats measuring the content. The cell is placed in
// each case, so its content is laid out even when nothing was measured. The result pairs the old
// height with the new: a first measure of 30 gives 0 and 30, and a repeat gives 30 and 30.
RowHeights HeadlessTree::measure_cell(Cell& cell, double width, std::optional<double> fixed_height) {
    const double previous = cell.height.value_or(0);
    const double height = cell.height_override ? *cell.height_override
                          : fixed_height       ? *fixed_height
                                               : measure_node(cell.node, {width, std::nullopt}).height;
    cell.height = height;
    place_node(cell.node, {0, 0, width, height});
    return {previous, height};
}

// A held cell of the same kind becomes live again and is returned with its rebind. Otherwise a new
// root is made, which the list does not know until list_register_cell stores it.
CellBinding HeadlessTree::list_cell(NodeId list, std::uint64_t row, NativeHandle, CellKind cell_kind,
                                    std::uint64_t value) {
    note("list_cell");
    ListSim* sim = list_sim(list);
    if (!sim) return {};
    if (auto found = sim->cells.find(row); found != sim->cells.end()) {
        if (found->second.kind == cell_kind) {
            found->second.live = true;
            found->second.value = value;
            return {found->second.rebind, found->second.node};
        }
        // The layout delegate was chosen for the old kind, so the cell cannot be reused. It is
        // taken out of the map before it is removed.
        Cell replaced = std::move(found->second);
        sim->cells.erase(found);
        remove_cell(std::move(replaced));
    }
    return {std::nullopt, create_cell_root(list_cell_layout(*sim->driver, cell_kind))};
}

void HeadlessTree::list_register_cell(NodeId list, std::uint64_t row, NodeId cell, Owner owner,
                                      std::shared_ptr<const CellRebind> rebind, CellKind cell_kind, std::uint64_t value) {
    note("list_register_cell");
    ListSim* sim = list_sim(list);
    const Node* root = live(cell);
    if (!sim || !root) return;
    sim->cells[row] =
        Cell{.node = cell, .root_owner = root->owner, .owner = owner, .rebind = std::move(rebind), .value = value, .kind = cell_kind};
}

RowHeights HeadlessTree::list_measure_row(NodeId list, std::uint64_t row) {
    note("list_measure_row");
    ListSim* sim = list_sim(list);
    if (!sim) return {};
    // Recorded before the lookup, so requests for rows without a live cell are listed too.
    sim->measured_cells.push_back(row);
    auto found = sim->cells.find(row);
    if (found == sim->cells.end() || !found->second.live) return {};
    return measure_cell(found->second, cell_width(list, found->second), fixed_height_of(*sim, found->second));
}

RowHeights HeadlessTree::list_measure_row_at_width(NodeId list, std::uint64_t row, double width) {
    note("list_measure_row_at_width");
    ListSim* sim = list_sim(list);
    if (!sim) return {};
    auto found = sim->cells.find(row);
    if (found == sim->cells.end() || !found->second.live) return {};
    // The width stays with the cell, and a later list_measure_row uses it in place of the list's
    // frame.
    found->second.width = width;
    return measure_cell(found->second, width, fixed_height_of(*sim, found->second));
}

double HeadlessTree::list_row_height(NodeId list, std::uint64_t row) {
    note("list_row_height");
    ListSim* sim = list_sim(list);
    if (!sim) return 0;
    auto found = sim->cells.find(row);
    return found != sim->cells.end() && found->second.live ? found->second.height.value_or(0) : 0;
}

std::vector<std::uint64_t> HeadlessTree::list_live_row_keys(NodeId list) {
    note("list_live_row_keys");
    std::vector<std::uint64_t> keys;
    if (ListSim* sim = list_sim(list))
        for (const auto& [key, cell] : sim->cells)
            if (cell.live) keys.push_back(key);
    return keys;
}

// Parks the cell without destroying it: node and owners stay for list_cell to hand out again. The
// height is dropped, so the next measure reports 0 as the previous one.
void HeadlessTree::list_release_cell(NodeId list, std::uint64_t row) {
    note("list_release_cell");
    ListSim* sim = list_sim(list);
    if (!sim) return;
    if (auto found = sim->cells.find(row); found != sim->cells.end()) {
        found->second.live = false;
        found->second.height.reset();
    }
}

void HeadlessTree::list_remove_cell(NodeId list, std::uint64_t row) {
    note("list_remove_cell");
    ListSim* sim = list_sim(list);
    if (!sim) return;
    auto found = sim->cells.find(row);
    if (found == sim->cells.end()) return;
    Cell removed = std::move(found->second);
    sim->cells.erase(found);
    remove_cell(std::move(removed));
}

void HeadlessTree::list_hide_cell_ids(NodeId list, std::uint64_t row, double, double) {
    note("list_hide_cell_ids");
    if (ListSim* sim = list_sim(list)) sim->sized_cells.push_back(row);
}

std::shared_ptr<ListDriver> HeadlessTree::list_driver(NodeId list) {
    note("list_driver");
    ListSim* sim = list_sim(list);
    return sim ? sim->driver : nullptr;
}

void HeadlessTree::list_reload(NodeId list) {
    note("list_reload");
    ListSim* sim = list_sim(list);
    if (!sim) return;
    if (sim->rows) sim->rows->set_dirty();
    // Must be refreshed before the cells are compared, since cells_not_shown walks as many
    // positions as this holds. While rows remain, the selected positions are kept unshifted.
    sim->shown = identities_from(*sim->driver);
    // As the native list: the content of rows that vanished goes at once.
    for (const std::uint64_t identity : cells_not_shown(*sim)) list_remove_cell(list, identity);
    // As the native list: without rows nothing is selected.
    if (sim->driver->row_count() == 0) sim->selected.clear();
    let_empty_view_go(*sim);
    ++sim->reloads;
}

// Inserted entries are marked with the all-ones identity: the native list
// builds their content on demand.
void HeadlessTree::list_apply_display_splices(NodeId list, DisplaySplices splices) {
    // Applies the splices in order, shifting selection and keyboard row by the same step as the
    // shown identities. Cells of deleted entries are not removed here; show_all_rows releases
    // them.
    note("list_apply_display_splices");
    ListSim* sim = list_sim(list);
    if (!sim) return;
    for (const Splice& splice : splices.splices) {
        apply_splice(sim->shown, splice, ~std::uint64_t{0});
        shift_selection(sim->selected, splice);
        // The keyboard moves with its row as the selection does; a removed
        // row leaves it where it stood.
        std::vector<std::uint64_t> keyboard{sim->keyboard_row};
        shift_selection(keyboard, splice);
        // With the keyboard on row 4, deleting row 2 gives 3, while deleting row 4 empties the
        // vector and leaves it at 4.
        if (!keyboard.empty()) sim->keyboard_row = keyboard.front();
    }
    if (sim->rows) sim->rows->set_dirty();
    let_empty_view_go(*sim);
    sim->splices.push_back(std::move(splices));
}

std::vector<BoundCell> HeadlessTree::list_live_cells(NodeId list) {
    note("list_live_cells");
    std::vector<BoundCell> cells;
    if (ListSim* sim = list_sim(list)) {
        for (const auto& [key, cell] : sim->cells)
            if (cell.live) cells.push_back(BoundCell{cell.rebind, key, cell.value, cell.kind});
    }
    return cells;
}

void HeadlessTree::list_apply_row_splices(NodeId list, RowSplices splices) {
    note("list_apply_row_splices");
    ListSim* sim = list_sim(list);
    if (!sim) return;
    // Without a translation into display positions the whole list is reloaded. Either way the call
    // made here is noted as well.
    auto shown = display_splices(*sim->driver, sim->rows.get(), std::move(splices));
    if (shown) list_apply_display_splices(list, std::move(*shown));
    else list_reload(list);
}

void HeadlessTree::list_update_prop(NodeId list, std::vector<std::uint64_t> rows) {
    note("list_update_prop");
    // Replaces the whole selection with the rows as given, without clamping them to the row count.
    if (ListSim* sim = list_sim(list)) sim->selected = std::move(rows);
}

void HeadlessTree::list_set_option(NodeId list, std::uint8_t option) {
    note("list_set_option");
    if (ListSim* sim = list_sim(list)) sim->options.push_back(option);
}

// As the native list: the row clamped to the last, selected, and shown at
// its display position only when asked to.
void HeadlessTree::list_select_row(NodeId list, std::optional<std::uint64_t> row, std::uint64_t index,
                                   RowReveal reveal, ScrollMotion) {
    note("list_select_row");
    ListSim* sim = list_sim(list);
    if (!sim) return;
    const std::uint64_t count = sim->driver->row_count();
    // Also guards the clamp below, where count - 1 would wrap around for an empty list. It comes
    // before the clearing, so an empty list keeps its selection untouched.
    if (count == 0) return;
    if (!row) {
        sim->selected.clear();
        return;
    }
    // `row` only tells selecting from clearing; `index` says which row. With 5 rows an index of 9
    // selects row 4.
    const std::uint64_t chosen = std::min(index, count - 1);
    sim->selected = {chosen};
    // The selection keeps the row index while the reveal records a display position. With one
    // header above it, row 4 is revealed at position 5.
    const std::uint64_t position = sim->rows ? sim->rows->display_position(chosen).value_or(chosen) : chosen;
    if (reveal == RowReveal::ScrollIntoView) sim->revealed.push_back(position);
}

void HeadlessTree::list_scroll_to_end(NodeId list, ScrollMotion motion) {
    note("list_scroll_to_end");
    ListSim* sim = list_sim(list);
    if (!sim || sim->driver->row_count() == 0) return;
    // The motion actually used is recorded: reduced motion on the system turns any request into an
    // instant scroll.
    sim->scrolls_to_end.push_back(m_record->system_reduce_motion ? ScrollMotion::Instant : motion);
}

// Acts for the user, so no call is noted. The selection is set before the event is injected, so a
// handler already finds the new row selected.
void HeadlessTree::select_list_row_by_user(NodeId list, std::uint64_t position) {
    ListSim* sim = list_sim(list);
    if (!sim || position >= sim->shown.size()) return;
    sim->selected = {position};
    picked_in_pane(list);
    inject(list, ev::Selected{static_cast<std::int64_t>(position)});
}

} // namespace kuv::testing
