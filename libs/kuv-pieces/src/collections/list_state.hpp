// The shared state of a mounted List: its node, rows and the cells that its
// driver record, node handlers and effects share. Everything runs on the UI
// thread; main-thread jobs hold the state weakly and check the node first.
#pragma once

#include <kuv/core/node_id.hpp>
#include <kuv/menu/toolbar.hpp>
#include <kuv/pieces/detail/list_core.hpp>
#include <kuv/reactive/owner.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kuv::detail {

struct ListRowsSnapshot {
    std::vector<std::uint64_t> ids;
    std::vector<std::uint64_t> sections;  // empty without sections
    // The ids whose item this read replaced; none: every row.
    std::optional<std::vector<std::uint64_t>> changed;
    // The change from the rows read before, when the source told it.
    std::optional<RowSplices> splices;
    // The source told a change too long to splice.
    bool reload = false;
};

// What the host's selection positions last sent to the native list held.
struct PushedSelection {
    std::vector<std::uint64_t> positions;
    std::vector<std::optional<std::uint64_t>> ids;
    bool operator==(const PushedSelection&) const = default;
};

struct ListPieceState {
    NodeId node;
    Owner owner;  // the mount's: its handlers, effects and jobs end with it
    ListParts parts;
    std::shared_ptr<ListRowModel> rows;
    std::vector<std::uint64_t> section_ids;
    // The rows as last given to the native list.
    ListRowsSnapshot baseline;
    // Set by a local move or delete, ahead of the host's own change.
    std::optional<std::vector<std::uint64_t>> applied_ids;
    bool settle_posted = false;
    // Unset (outer none), none, or the row id the user chose.
    std::optional<std::optional<std::uint64_t>> pending_selection;
    bool reveal_next = false;
    // The selection callback's last answer, and what was last sent for it.
    std::vector<std::uint64_t> host_selection;
    std::optional<PushedSelection> pushed_selection;
    // What the native list last showed selected, kept when a push is
    // repeated: only a row newly selected or moved is scrolled to.
    std::optional<PushedSelection> shown_selection;
    std::optional<double> distance_to_end;
    bool auto_scrolling = false;
    bool end_armed = true;
    // The build scope the List was mounted in; its cells, built later,
    // are built in it too.
    std::optional<scope::CapturedScope> build_scope;

    bool sectioned() const { return static_cast<bool>(parts.section_of); }
};

// Reads the source (tracked when the caller tracks) and the section of
// every row; the section list is kept in the state.
ListRowsSnapshot refresh_rows(ListPieceState& state);

// Runs `job` on the main loop later, unless the List's owner has gone or
// its node has left the tree by then.
using ListJob = std::function<void(const std::shared_ptr<ListPieceState>&)>;
void post_list_job(const std::shared_ptr<ListPieceState>& state, ListJob job);

// Pushes the selection binding's current row to the native list (a job).
void apply_bound_selection(const std::shared_ptr<ListPieceState>& state);
// Pushes the host's selected rows to the native list (a job), unless they
// were pushed already.
void push_host_selection(const std::shared_ptr<ListPieceState>& state);

// After a local move or delete: when the host has not changed its source
// by the time the job runs, the rows are read again and the native list
// reloaded, so a refused edit is put back.
void settle_local_edit(const std::shared_ptr<ListPieceState>& state);

std::shared_ptr<ListDriver> make_list_driver(const std::shared_ptr<ListPieceState>& state);
void attach_list_handlers(const std::shared_ptr<ListPieceState>& state);
void create_list_effects(const std::shared_ptr<ListPieceState>& state);

} // namespace kuv::detail
