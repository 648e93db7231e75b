/*
 * Mounts a list of rows and updates it by id, so a row that stays keeps its node and reactive
 * state when it moves. The row source supplies the ids and writes new data into the handles of
 * kept rows. The first reconcile happens during mounting; an effect then refreshes the keys and
 * reconciles again on changes. Rows are told apart by id alone, so equal ids are matched in order
 * of appearance.
 */
#include <kuv/pieces/for_each.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/layout/layout.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/tracking.hpp>

#include <algorithm>

#include "region_node.hpp"

namespace kuv {

namespace {

struct MountedRow {
    std::shared_ptr<void> handle;
    Owner owner;
    NodeId node;  // the outermost node of the row's piece
    std::uint64_t id = 0;
};

struct RowRegion {
    NodeId node;
    Owner owner;
    std::shared_ptr<detail::RowSource> source;
    std::vector<MountedRow> rows;

    // Rows whose id stays move (the first old row with an id goes to the
    // first new position with it); new ids are built, the rest disposed
    // before their nodes leave.
    void reconcile(const std::vector<std::uint64_t>& ids) {
        std::vector<MountedRow> old = std::exchange(rows, {});
        std::vector<MountedRow> next;
        next.reserve(ids.size());
        for (std::size_t position = 0; position < ids.size(); ++position) {
            // With old ids 1, 2, 3 and new ids 3, 1, 4, rows 3 and 1 are kept, 4 is built and 2 is
            // left over for disposal. Taking the match out of the old list means a repeated id
            // cannot claim the same row twice.
            const auto kept = std::ranges::find(old, ids[position], &MountedRow::id);
            if (kept != old.end()) {
                MountedRow row = std::move(*kept);
                old.erase(kept);
                source->write_row(position, row.handle);
                next.push_back(std::move(row));
            } else {
                next.push_back(build(position, ids[position]));
            }
        }
        for (MountedRow& gone : old) {
            dispose_owner(gone.owner);
            tree::detach(gone.node);
        }
        std::vector<NodeId> order;
        order.reserve(next.size());
        for (const MountedRow& row : next) order.push_back(row.node);
        // Kept nodes still sit in their old order and new ones were mounted after them, so the
        // children are put into the new order here.
        tree::set_children(node, std::move(order));
        rows = std::move(next);
    }

    MountedRow build(std::size_t position, std::uint64_t id) {
        // The row's owner covers both its signals and its content; disposing it when the row goes
        // releases the two together.
        const Owner row_owner = create_child_owner(owner);
        return with_owner(row_owner, [&] {
            std::shared_ptr<void> handle = source->row_signals(position);
            const Owner content = create_owner();
            const NodeId row_node = with_owner(content, [&] { return std::move(*source->build_row(handle)).mount(node); });
            return MountedRow{std::move(handle), row_owner, row_node, id};
        });
    }
};

} // namespace

std::uint64_t row_key_id(std::string_view key) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;  // 64-bit FNV-1a
    for (const char c : key) {
        // Going through unsigned char keeps bytes above 0x7F from being sign-extended into the
        // upper bits of the hash.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

namespace detail {

NodeId mount_for_each(std::shared_ptr<RowSource> source, NodeId parent) {
    const NodeId node = create_region_node(parent);
    auto region = std::make_shared<RowRegion>(RowRegion{node, current_owner(), std::move(source), {}});
    const auto ids = untracked([&] { return region->source->refresh_keys(); });
    if (tree::contains(node)) region->reconcile(ids);
    create_effect(
        [region, first = true]() mutable {
            const auto refreshed = region->source->refresh_keys();
            // The first run exists to subscribe to the keys, since the rows were already built
            // from the untracked read above.
            if (std::exchange(first, false)) return;
            untracked([&] {
                if (tree::contains(region->node)) region->reconcile(refreshed);
            });
        },
        1);
    return node;
}

} // namespace detail

} // namespace kuv
