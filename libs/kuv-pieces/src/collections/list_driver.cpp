// The List's driver record: how the native list (and the automation's row
// operations) count, identify, build, move and delete its rows. Moves and
// deletes edit the List's rows at once and are recorded as applied, so the
// rows effect does not send the same change back when the host confirms it.
#include "list_state.hpp"

#include <kuv/base/cleanup.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/menu/toolbar.hpp>
#include <kuv/pieces/dynamic.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/spec/list_props.hpp>

namespace kuv::detail {

namespace {

// The native list asks for cells long after the mount: they are built in
// the build scope the List was mounted in, as its own content was.
CellContent in_mounted_scope(const ListPieceState& state, const std::function<CellContent()>& build) {
    // Without a captured scope the build runs in whatever scope is current at the call.
    if (!state.build_scope) return build();
    const scope::CapturedScope& mounted = *state.build_scope;
    toolbar::push_scope(mounted.node, mounted.flags, mounted.window, mounted.toolbar_scope);
    // The pop runs when this object is destroyed, so the scope comes off even if `build` throws;
    // otherwise later builds would run inside this List's scope.
    const Cleanup pop = [] { toolbar::pop_scope(); };
    return build();
}

// Each cell gets an owner of its own, and the row's content is built under it. Owner and rebind
// callback go back together, so whoever holds the cell can end its reactive work apart from other
// cells or point it at another row.
CellContent build_cell(const std::shared_ptr<ListPieceState>& state, ListRowModel::Content content, std::uint64_t row,
                       NodeId cell) {
    return in_mounted_scope(*state, [&] {
        const Owner owner = create_owner();
        auto rebind = with_owner(owner, [&] { return state->rows->build(content, row, cell); });
        return CellContent{owner, std::move(rebind)};
    });
}

// Header, footer and empty-state content: never pointed at another row.
CellContentBuilder fixed_cell(const std::shared_ptr<ListPieceState>& state, const ListPieceBuilder& build) {
    if (!build) return nullptr;
    return [state, owned = owned_builder(build)](NodeId cell) { return in_mounted_scope(*state, [&] { return owned(cell); }); };
}

// `to` is the position after the removal: with sections 10, 20, 30, 40, moving 0 to 2 leaves 20,
// 30, 10, 40. An index past the end changes nothing, which also covers a List that keeps no
// section ids.
void move_section_id(std::vector<std::uint64_t>& sections, std::size_t from, std::size_t to) {
    if (from >= sections.size() || to >= sections.size()) return;
    const std::uint64_t moved = sections[from];
    sections.erase(sections.begin() + static_cast<std::ptrdiff_t>(from));
    sections.insert(sections.begin() + static_cast<std::ptrdiff_t>(to), moved);
}

void add_reorder(ListDriver& driver, const std::shared_ptr<ListPieceState>& state) {
    driver.reorder = ListDriver::Reorder{
        [state](std::uint64_t from, std::uint64_t proposed) -> std::int64_t {
            // -1 stands for a refused move, since row positions are not negative.
            const auto target = state->parts.reorder->target(from, proposed);
            return target ? static_cast<std::int64_t>(*target) : -1;
        },
        [state](std::uint64_t from, std::uint64_t to) {
            // A move the rows refuse leaves no trace: no section change, no recorded ids, no
            // event.
            if (!state->rows->move_row(from, to)) return;
            move_section_id(state->section_ids, from, to);
            // Taken after the move and before the event, because the host's answer can rerun the
            // rows effect, which consumes these ids. If the move left 2, 3, 1 and the source then
            // gives 2, 3, 1, follow_rows sends no row change; any other order reloads the rows.
            state->applied_ids = state->rows->ids();
            post_event(state->node, ev::RowMoved{from, to});
            settle_local_edit(state);
        }};
}

void add_deletion(ListDriver& driver, const std::shared_ptr<ListPieceState>& state) {
    driver.deletion = ListDriver::Deletion{
        [state](std::uint64_t row) {
            const auto& deletion = *state->parts.delete_action;
            // Read untracked, so asking whether a row may go subscribes nothing to the signal.
            if (!deletion.enabled.get_untracked()) return false;
            // A guard that answers true allows the delete, the opposite of the Tree's move guard;
            // with no guard the row may go.
            return !deletion.guard || (*deletion.guard)(row);
        },
        [state](std::uint64_t row) {
            if (!state->rows->remove_row(row)) return;
            if (row < state->section_ids.size())
                state->section_ids.erase(state->section_ids.begin() + static_cast<std::ptrdiff_t>(row));
            // When the last row goes and the List has empty-state content, follow_rows reloads
            // even though these ids match.
            state->applied_ids = state->rows->ids();
            // `row` is the position held before the removal; the host's on_delete receives it
            // after the row has left the List's rows.
            post_event(state->node, ev::RowDeleteRequested{row});
            settle_local_edit(state);
        }};
}

void add_swipe(ListDriver& driver, const std::shared_ptr<ListPieceState>& state) {
    driver.swipe = ListDriver::Swipe{
        [state](std::uint64_t row, SwipeEdge edge) {
            std::vector<SwipeAction> offer;
            const auto& side = edge == SwipeEdge::Leading ? state->parts.leading_swipe : state->parts.trailing_swipe;
            if (!side) return offer;
            // The index in this offer is the action number reported later. on_swipe calls the side
            // again and looks the number up there, so the same row must yield its items in the
            // same order.
            for (const SwipeItem& item : side(row)) offer.push_back({item.title.get(), item.presentation});
            return offer;
        },
        [state](std::uint64_t row, SwipeEdge edge, std::uint64_t action) {
            if (row >= state->rows->len()) return;
            // Only the row was checked here; on_swipe checks the action number and reads edge 0 as
            // leading.
            post_event(state->node, ev::SwipeAction{row, action, static_cast<std::uint8_t>(edge)});
        }};
}

} // namespace

// The callbacks share ownership of the state, so it lives as long as the driver. Reorder,
// deletion, swipe and sections are filled in only when their part is present, and their callbacks
// rely on that when they dereference the part.
std::shared_ptr<ListDriver> make_list_driver(const std::shared_ptr<ListPieceState>& state) {
    auto driver = std::make_shared<ListDriver>();
    const ListParts& parts = state->parts;
    driver->fixed_row_height = fixed_row_height(parts.row_height_tag, parts.row_height);
    driver->row_count = [state]() -> std::uint64_t {
        return state->rows->len();
    };
    driver->row_key = [state](std::uint64_t row) -> std::uint64_t {
        // A row past the end answers 0 rather than failing.
        return state->rows->id_at(row).value_or(0);
    };
    driver->row_builder = [state](std::uint64_t row, NodeId cell) -> CellContent {
        return build_cell(state, ListRowModel::Content::Row, row, cell);
    };
    if (parts.reorder) add_reorder(*driver, state);
    if (parts.delete_action) add_deletion(*driver, state);
    if (parts.leading_swipe || parts.trailing_swipe) add_swipe(*driver, state);
    if (parts.section_of) {
        driver->sections = ListDriver::Sections{
            [state](std::uint64_t row) -> std::uint64_t {
                return row < state->section_ids.size() ? state->section_ids[row] : 0;
            },
            [state](std::uint64_t first_row, NodeId cell) -> CellContent {
                // A header is built from the first row of its section, through the same path as a
                // row cell.
                return build_cell(state, ListRowModel::Content::SectionHeader, first_row, cell);
            }};
    }
    driver->leading_spacer = {parts.edge_spacers[0], parts.edge_spacers[1]};
    driver->trailing_spacer = {parts.edge_spacers[2], parts.edge_spacers[3]};
    driver->header_builder = fixed_cell(state, parts.header);
    driver->footer_builder = fixed_cell(state, parts.footer);
    driver->empty_builder = fixed_cell(state, parts.empty);
    // attach_list_handlers listens for these reports under the same three conditions; change both
    // together, or reports go unheard or are never asked for.
    const bool observe_scroll = parts.visible_range || parts.stick_to_end || parts.end_reached;
    driver->report_visible_range = observe_scroll;
    driver->report_refresh = observe_scroll;
    return driver;
}

} // namespace kuv::detail
