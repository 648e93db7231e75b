// The shared state of a mounted Tree piece and the row rules its outline
// configuration, handler, effects and list fallback share. Every walk up a
// parent chain stops after as many steps as there are items, so an item
// that is its own parent, or a cycle, cannot hang it.
#pragma once

#include <kuv/list/outline_driver.hpp>
#include <kuv/pieces/detail/tree_core.hpp>
#include <kuv/reactive/owner.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kuv::detail {

struct TreePieceState {
    NodeId node;
    Owner owner;
    TreeParts parts;
    std::shared_ptr<TreeRowModel> model;
    // The rows the outline was last told to show expanded.
    std::set<std::uint64_t> expanded_ids;
    // The owner of the context menu built last.
    std::optional<Owner> menu_owner;

    std::uint64_t child_count(std::optional<std::uint64_t> parent);
    std::optional<std::uint64_t> child_at(std::optional<std::uint64_t> parent, std::uint64_t n);
    ParentLookup parent_of(std::uint64_t id);
    bool can_expand(std::uint64_t id);
    bool is_section(std::uint64_t id);
    // Parent first, up to the top level; bounded by the number of items.
    std::vector<std::uint64_t> ancestors(std::uint64_t id);
    // The ids of keys, in order.
    static std::vector<std::uint64_t> ids_of(const std::vector<std::string>& keys);
    // The key texts of ids that name items, in order; section rows left out when asked.
    std::vector<std::string> keys_of(const std::vector<std::uint64_t>& ids, bool without_sections);
    // The row's context menu, built under an owner of its own that the next
    // menu disposes; empty for an id that names no item.
    MenuModel row_menu(std::uint64_t id);
};

// True refuses: an unknown row or parent, a parent that cannot be expanded,
// the row itself or one of its descendants as the new parent, or the guard.
bool move_refused(TreePieceState& state, std::uint64_t moved, std::optional<std::uint64_t> parent,
                  std::uint64_t position, std::uint64_t further);

// Expands the wanted rows that still exist, parents first, and keeps them.
void reexpand(TreePieceState& state);
void send_selection(TreePieceState& state);

// The outline handler's `TreeRowMoved`: the host hears the keys.
void report_move(TreePieceState& state, const ev::TreeRowMoved& moved);

// The outline configuration of the node; `is_expanded` differs between the
// native outline and the list fallback.
std::shared_ptr<OutlineDriver> make_outline_driver(const std::shared_ptr<TreePieceState>& state,
                                                   std::function<bool(std::uint64_t)> is_expanded);

void create_tree_effects(const std::shared_ptr<TreePieceState>& state);
NodeId mount_tree_fallback(NodeId parent, const std::shared_ptr<TreePieceState>& state);

} // namespace kuv::detail
