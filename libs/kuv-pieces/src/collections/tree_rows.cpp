/*
 * Answers questions about the tree's rows and carries expansion, selection, moves and menus
 * between row ids and the host's string keys. The structural queries read the model's index, so
 * they reflect its last rebuild. Rows are ids towards the outline and keys towards the host:
 * row_id turns a key into an id, and the model's map_item leads back, giving nothing for an
 * unknown row.
 */
#include "tree_state.hpp"

#include <kuv/list/tree_ops.hpp>
#include <kuv/pieces/row_id.hpp>

#include <algorithm>

namespace kuv::detail {

std::uint64_t TreePieceState::child_count(std::optional<std::uint64_t> parent) {
    std::uint64_t count = 0;
    model->with_index([&](const TreeIndex& index) { count = index.child_count(parent); });
    return count;
}

std::optional<std::uint64_t> TreePieceState::child_at(std::optional<std::uint64_t> parent, std::uint64_t n) {
    std::optional<std::uint64_t> child;
    model->with_index([&](const TreeIndex& index) {
        // A position past the last child gives no row instead of reaching outside the index.
        if (n < index.child_count(parent)) child = index.child_at(parent, n);
    });
    return child;
}

ParentLookup TreePieceState::parent_of(std::uint64_t id) {
    ParentLookup lookup;
    model->with_index([&](const TreeIndex& index) { lookup = index.parent_of(id); });
    return lookup;
}

// The host's answer wins over the child count, so a row without children can still be expandable.
bool TreePieceState::can_expand(std::uint64_t id) {
    if (!parts.is_expandable) return child_count(id) > 0;
    const auto key = model->map_item(id);
    return key && parts.is_expandable(*key);
}

// A top-level row that cannot expand is an ordinary row, even in a tree with sections.
bool TreePieceState::is_section(std::uint64_t id) {
    return parts.sections && parent_of(id).kind == ParentLookup::Kind::TopLevel && can_expand(id);
}

std::vector<std::uint64_t> TreePieceState::ancestors(std::uint64_t id) {
    std::size_t bound = 0;
    model->with_index([&](const TreeIndex& index) { bound = index.size(); });
    std::vector<std::uint64_t> chain;
    // Collects the nearest parent first. The chain never grows beyond the number of rows, so the
    // walk ends even if the parent links form a loop.
    for (ParentLookup up = parent_of(id); up.kind == ParentLookup::Kind::Parent && chain.size() < bound;
         up = parent_of(up.parent))
        chain.push_back(up.parent);
    return chain;
}

// Gives one id for each key without asking the model, so a key that is not in the tree gets an id
// too.
std::vector<std::uint64_t> TreePieceState::ids_of(const std::vector<std::string>& keys) {
    std::vector<std::uint64_t> ids;
    ids.reserve(keys.size());
    for (const std::string& key : keys) ids.push_back(row_id(key));
    return ids;
}

std::vector<std::string> TreePieceState::keys_of(const std::vector<std::uint64_t>& ids, bool without_sections) {
    std::vector<std::string> keys;
    for (const std::uint64_t id : ids) {
        if (without_sections && is_section(id)) continue;
        // Unknown ids are skipped, so the result can be shorter than the input.
        if (auto key = model->map_item(id)) keys.push_back(std::move(*key));
    }
    return keys;
}

bool move_refused(TreePieceState& state, std::uint64_t moved, std::optional<std::uint64_t> parent,
                  std::uint64_t position, std::uint64_t further) {
    const auto moved_key = state.model->map_item(moved);
    if (!moved_key) return true;
    std::optional<std::string> parent_key;
    if (parent) {
        parent_key = state.model->map_item(*parent);
        if (!parent_key || *parent == moved || !state.can_expand(*parent)) return true;
        const auto above = state.ancestors(*parent);
        // A row cannot go below itself: with c in b in a, moving a into c finds a among the
        // ancestors of c and is refused.
        if (std::find(above.begin(), above.end(), moved) != above.end()) return true;
    }
    // The host's guard is asked last, only about moves that passed the checks above. Without a
    // guard these are allowed.
    return state.parts.move_guard && state.parts.move_guard(*moved_key, parent_key, position, further);
}

void reexpand(TreePieceState& state) {
    std::vector<std::uint64_t> wanted;
    if (state.parts.expanded) {
        const auto keys = state.parts.expanded->get_untracked();
        wanted = TreePieceState::ids_of({keys.begin(), keys.end()});
    } else {
        wanted.assign(state.expanded_ids.begin(), state.expanded_ids.end());
    }
    std::vector<std::uint64_t> kept;
    state.model->with_index([&](const TreeIndex& index) {
        for (const std::uint64_t id : wanted)
            if (index.position_of(id)) kept.push_back(id);
        // A parent has to be opened before its children, so the rows are sorted by depth.
        sort_by_depth(kept, index);
    });
    for (const std::uint64_t id : kept) tree::set_tree_row_expanded(state.node, id, true);
    // Rows that have left the tree are forgotten here. If they return, they are open only when the
    // host's set still names them.
    state.expanded_ids = {kept.begin(), kept.end()};
}

MenuModel TreePieceState::row_menu(std::uint64_t id) {
    const auto key = model->map_item(id);
    if (!key) return {};
    // One menu is kept at a time: the owner of the last is disposed of before the next is built.
    // An unknown row returns earlier and leaves it alone.
    if (auto previous = std::exchange(menu_owner, std::nullopt)) dispose_owner(*previous);
    const Owner built = create_owner();
    MenuModel menu = with_owner(built, [&] { return parts.context_menu(*key); });
    menu_owner = built;
    return menu;
}

// The host's function is tracked if the caller tracks, so callers wrap this in untracked.
void send_selection(TreePieceState& state) {
    if (!state.parts.selected) return;
    tree::outline_send_rows(state.node,
                            AnyValue::make<std::vector<std::uint64_t>>(TreePieceState::ids_of(state.parts.selected())));
}

void report_move(TreePieceState& state, const ev::TreeRowMoved& moved) {
    if (!state.parts.on_move) return;
    const auto key = state.model->map_item(moved.row);
    if (!key) return;
    std::optional<std::string> parent_key;
    if (moved.new_parent) parent_key = state.model->map_item(*moved.new_parent);
    state.parts.on_move(*key, parent_key, moved.position, moved.extra);
}

} // namespace kuv::detail
