/*
 * Stands in for the native outline widget: for each outline node an OutlineSim holds the driver,
 * its config, the built cells, the expanded rows and the selection. outline_configure creates that
 * entry; for an outline without one the other calls do nothing or answer empty. A cell is offered
 * by outline_cell, kept by outline_register_cell, and then measured by row. Calls from the program
 * change the state silently, while those ending in by_user change it and then inject the event a
 * user's action would cause.
 */
#include <kuv/layout/layout.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <functional>

namespace kuv::testing {

HeadlessTree::OutlineSim* HeadlessTree::outline_sim(NodeId outline) {
    // Uses find because indexing would create an entry and make an unconfigured outline look
    // configured.
    auto found = m_outlines.find(outline);
    return found == m_outlines.end() ? nullptr : &found->second;
}

std::vector<RowId> HeadlessTree::visible_outline_rows(NodeId outline) {
    std::vector<RowId> shown;
    OutlineSim* sim = outline_sim(outline);
    if (!sim) return shown;
    // The config and the expanded set are copied because the walk calls into the driver, which may
    // come back and change the outline meanwhile.
    const NativeOutlineConfig config = sim->config;
    const std::set<RowId> expanded = sim->expanded;
    // Bounded, so a driver whose rows contain themselves cannot loop.
    constexpr std::size_t limit = 100000;
    // Lists each row before its children, with no parent meaning the top level. With top rows 1
    // and 4, and 2 and 3 under 1, the result is 1, 2, 3, 4 when 1 is expanded and 1, 4 when it is
    // not. An expanded row below a collapsed one is not reached.
    std::function<void(std::optional<RowId>)> walk = [&](std::optional<RowId> parent) {
        const std::uint64_t count = config.child_count(parent);
        for (std::uint64_t n = 0; n < count && shown.size() < limit; ++n) {
            const auto row = config.child_at(parent, n);
            if (!row) continue;
            shown.push_back(*row);
            if (expanded.contains(*row)) walk(*row);
        }
    };
    walk(std::nullopt);
    return shown;
}

void HeadlessTree::outline_configure(NodeId outline, std::shared_ptr<OutlineDriver> driver) {
    note("outline_configure");
    OutlineSim& sim = m_outlines[outline];
    // Must read driver before the next line moves it away.
    sim.config = OutlineDriver::native_config(outline, driver);
    sim.driver = std::move(driver);
    // Cells built for the earlier configuration are dropped, but the expanded rows and the
    // selection survive.
    sim.cells.clear();
}

std::shared_ptr<OutlineDriver> HeadlessTree::outline_driver(NodeId outline) {
    note("outline_driver");
    OutlineSim* sim = outline_sim(outline);
    return sim ? sim->driver : nullptr;
}

CellBinding HeadlessTree::outline_cell(NodeId outline, std::uint64_t row, NativeHandle) {
    note("outline_cell");
    OutlineSim* sim = outline_sim(outline);
    if (!sim) return {};
    // A row that has a cell gets it back with its rebind, so the caller can reuse it.
    if (auto found = sim->cells.find(row); found != sim->cells.end())
        return {found->second.rebind, found->second.node};
    // No rebind means the caller has to fill a fresh root. The root is not tied to the row until
    // outline_register_cell stores it.
    return {std::nullopt, create_cell_root(std::make_shared<CentredDelegate>())};
}

void HeadlessTree::outline_register_cell(NodeId outline, std::uint64_t row, NodeId cell, Owner owner,
                                         std::shared_ptr<const CellRebind> rebind) {
    note("outline_register_cell");
    OutlineSim* sim = outline_sim(outline);
    const Node* root = live(cell);
    if (!sim || !root) return;
    // Replaces any earlier cell of the row whole, so its measured height, width and height
    // override are lost.
    sim->cells[row] = Cell{.node = cell, .root_owner = root->owner, .owner = owner, .rebind = std::move(rebind), .value = row};
}

void HeadlessTree::outline_measure_row(NodeId outline, std::uint64_t row) {
    note("outline_measure_row");
    OutlineSim* sim = outline_sim(outline);
    if (!sim) return;
    if (auto found = sim->cells.find(row); found != sim->cells.end())
        measure_cell(found->second, cell_width(outline, found->second), sim->driver->fixed_row_height);
}

void HeadlessTree::outline_measure_row_at_width(NodeId outline, std::uint64_t row, double width) {
    note("outline_measure_row_at_width");
    OutlineSim* sim = outline_sim(outline);
    if (!sim) return;
    if (auto found = sim->cells.find(row); found != sim->cells.end()) {
        // The given width is also kept on the cell, where outline_measure_row asks cell_width
        // instead.
        found->second.width = width;
        measure_cell(found->second, width, sim->driver->fixed_row_height);
    }
}

void HeadlessTree::outline_size_row(NodeId outline, std::uint64_t row, double width, double height) {
    note("outline_size_row");
    OutlineSim* sim = outline_sim(outline);
    if (!sim) return;
    if (auto found = sim->cells.find(row); found != sim->cells.end()) {
        found->second.width = width;
        // Set before measuring, so that measure_cell finds the override on the cell.
        found->second.height_override = height;
        measure_cell(found->second, width, sim->driver->fixed_row_height);
    }
}

double HeadlessTree::outline_row_height(NodeId outline, std::uint64_t row) {
    note("outline_row_height");
    OutlineSim* sim = outline_sim(outline);
    if (!sim) return 0;
    auto found = sim->cells.find(row);
    // Zero stands for a row without a cell as well as for a cell not measured yet.
    return found == sim->cells.end() ? 0 : found->second.height.value_or(0);
}

void HeadlessTree::outline_release_cell(NodeId outline, std::uint64_t row) {
    note("outline_release_cell");
    // Only logs the row; its cell stays and outline_cell goes on offering it.
    if (OutlineSim* sim = outline_sim(outline)) sim->refreshed.push_back(row);
}

void HeadlessTree::outline_reload(NodeId outline) {
    note("outline_reload");
    if (OutlineSim* sim = outline_sim(outline)) ++sim->reloads;
}

void HeadlessTree::set_tree_row_expanded(NodeId outline, std::uint64_t row, bool expanded) {
    note("set_tree_row_expanded");
    OutlineSim* sim = outline_sim(outline);
    if (!sim) return;
    // Logs each request in order, repeats included, while expanded holds only the current state:
    // expanding row 5 twice and collapsing it leaves three entries and an empty set.
    sim->expansions.emplace_back(row, expanded);
    if (expanded) {
        sim->expanded.insert(row);
    } else {
        sim->expanded.erase(row);
    }
}

void HeadlessTree::outline_send_rows(NodeId outline, AnyValue rows) {
    note("outline_send_rows");
    OutlineSim* sim = outline_sim(outline);
    if (!sim) return;
    // Copied out before rows is moved below. A payload of another type leaves the selection as it
    // was.
    if (const auto* selected = rows.get<std::vector<std::uint64_t>>()) sim->selected = *selected;
    sim->sent_rows = std::move(rows);
}

void HeadlessTree::outline_select_row(NodeId outline, std::uint64_t row) {
    note("outline_select_row");
    OutlineSim* sim = outline_sim(outline);
    if (!sim) return;
    sim->revealed.push_back(row);
    sim->selected = {row};
}

void HeadlessTree::show_all_outline_rows(NodeId outline) {
    OutlineSim* sim = outline_sim(outline);
    if (!sim) return;
    const NativeOutlineConfig config = sim->config;
    // The rows are listed once, before any cell is built. The outline is looked up anew for each
    // row because build_cell may change it, and rows that already have a cell are skipped, so a
    // second call builds only what is new.
    for (const RowId row : visible_outline_rows(outline))
        if (!outline_sim(outline)->cells.contains(row)) config.build_cell(row, std::make_shared<int>(0));
}

void HeadlessTree::select_outline_row_by_user(NodeId outline, RowId row) {
    OutlineSim* sim = outline_sim(outline);
    if (!sim) return;
    // Set before the event goes out, so a handler that reads the selection sees the new one.
    sim->selected = {row};
    inject(outline, ev::SelectionChanged{{row}});
}

void HeadlessTree::expand_outline_row_by_user(NodeId outline, RowId row, bool expanded) {
    OutlineSim* sim = outline_sim(outline);
    if (!sim) return;
    // Not added to expansions, which logs only what the program asked for.
    if (expanded) sim->expanded.insert(row);
    else sim->expanded.erase(row);
    inject(outline, ev::TreeRowExpanded{row, expanded});
}

} // namespace kuv::testing
