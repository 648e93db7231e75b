/*
 * Simulates a native list for tests. For each list it keeps the identities of the entries on show:
 * configuring or reloading rebuilds them from the driver, while applied splices edit them in
 * place. The operations note their name, and reloads, splices and measured rows are recorded as
 * well.
 */
#include <kuv/base/panic.hpp>
#include <kuv/core/testing/headless_tree.hpp>

namespace kuv::testing {

namespace {

bool needs_display_index(const ListDriver& driver) {
    // Sections or decorations put entries between the rows, so a display position no longer equals
    // a row index.
    return driver.sections.has_value() || DecorationFlags::of(driver).any();
}

std::vector<std::uint64_t> identities_from(const ListDriver& driver) {
    // Stays empty for a list without sections.
    SectionOf section_of;
    if (driver.sections) section_of = driver.sections->section_of;
    const Display display = build_display(driver.row_count(), section_of, DecorationFlags::of(driver));
    return entry_identities(display, driver.row_key);
}

void apply_splice(std::vector<std::uint64_t>& shown, const Splice& splice, std::uint64_t inserted) {
    auto at = [&](std::uint64_t position) {
        // A position equal to the size passes, since an insert may append.
        if (position > shown.size()) throw Panic("headless list: splice position out of range");
        return shown.begin() + static_cast<std::ptrdiff_t>(position);
    };
    switch (splice.kind) {
    case SpliceKind::Insert: shown.insert(at(splice.first), inserted); break;
    case SpliceKind::Delete: shown.erase(at(splice.first)); break;
    case SpliceKind::Move: {
        const std::uint64_t moved = *at(splice.first);
        shown.erase(at(splice.first));
        // The target counts positions after the removal: moving 0 to 2 in A, B, C leaves B, C, and
        // the insert at 2 gives B, C, A.
        shown.insert(at(splice.second), moved);
        break;
    }
    }
}

} // namespace

HeadlessTree::ListSim* HeadlessTree::list_sim(NodeId list) {
    // Looks up without creating, so asking about an unknown list does not add one.
    auto found = m_lists.find(list);
    return found == m_lists.end() ? nullptr : &found->second;
}

void HeadlessTree::list_configure(NodeId list, std::shared_ptr<ListDriver> driver) {
    note("list_configure");
    // Creates the record on first use. Configuring the same list again replaces driver, rows and
    // identities but keeps the recorded reloads and splices. The driver must not be null, as it is
    // read at once.
    ListSim& sim = m_lists[list];
    sim.driver = std::move(driver);
    sim.rows = needs_display_index(*sim.driver) ? ListRows::attach(list, sim.driver) : nullptr;
    sim.shown = identities_from(*sim.driver);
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
    // `rows` is null for a list that needs no display index.
    if (sim->rows) sim->rows->set_dirty();
    sim->shown = identities_from(*sim->driver);
    ++sim->reloads;
}

// Inserted entries are marked with the all-ones identity: the native list
// builds their content on demand.
void HeadlessTree::list_apply_rows(NodeId list, AnyValue display_splices) {
    note("list_apply_rows");
    ListSim* sim = list_sim(list);
    const auto* splices = display_splices.get<std::vector<Splice>>();
    // An unknown list or a payload without splices changes nothing, though the call has been
    // noted.
    if (!sim || !splices) return;
    // Each splice works on the result of the one before. The marks stay until a reload or a new
    // configuration rebuilds the identities. If a position panics, earlier splices remain applied
    // but the batch is not recorded.
    for (const Splice& splice : *splices) apply_splice(sim->shown, splice, ~std::uint64_t{0});
    if (sim->rows) sim->rows->set_dirty();
    sim->splices.push_back(*splices);
}

std::vector<AnyValue> HeadlessTree::list_live_cells(NodeId list) {
    note("list_live_cells");
    std::vector<AnyValue> cells;
    if (ListSim* sim = list_sim(list))
        for (const BoundCell& cell : sim->cells) cells.push_back(AnyValue::make<BoundCell>(cell));
    return cells;
}

RowHeights HeadlessTree::list_measure_row(NodeId list, std::uint64_t row) {
    note("list_measure_row");
    // Only the request is recorded; the heights returned are default ones, whatever the row.
    if (ListSim* sim = list_sim(list)) sim->measured_cells.push_back(row);
    return {};
}

void HeadlessTree::outline_configure(NodeId outline, std::shared_ptr<OutlineDriver> driver) {
    note("outline_configure");
    m_outlines[outline] = std::move(driver);
}

std::shared_ptr<OutlineDriver> HeadlessTree::outline_driver(NodeId outline) {
    note("outline_driver");
    auto found = m_outlines.find(outline);
    return found == m_outlines.end() ? nullptr : found->second;
}

} // namespace kuv::testing
