// The Tree piece where the toolkit has no native outline: a List of the
// visible rows in outline order, each indented by its depth and led by a
// disclosure marker that switches its expansion. The outline configuration
// stays on the list node, so scripted tree operations keep working, and the
// List's selection is translated to and from the tree's keys; a selection
// that touches a section row is put back.
#include "tree_state.hpp"

#include <kuv/core/node_creation.hpp>
#include <kuv/core/node_handler.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/layout/wrapper_layouts.hpp>
#include <kuv/list/tree_ops.hpp>
#include <kuv/menu/tree_ops.hpp>
#include <kuv/pieces/keyed_region.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/list.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/poster.hpp>
#include <kuv/reactive/tracking.hpp>
#include <kuv/spec/list_props.hpp>

#include <algorithm>

namespace kuv::detail {

namespace {

constexpr double default_indent_step = 14;

// The id alone is the List's key, while equality also compares the depth, so a row that moves to
// another level keeps its key but has a new value.
struct VisibleRow {
    std::uint64_t id = 0;
    std::uint64_t depth = 0;
    friend bool operator==(const VisibleRow&, const VisibleRow&) = default;
};

// What the fallback keeps beside the tree's own state.
struct Fallback {
    std::shared_ptr<TreePieceState> tree;
    // Expansion is held in one place: here as row ids, or in the host's signal as keys. The
    // methods below choose by whether this is set.
    std::optional<Signal<std::set<std::uint64_t>>> expanded_ids;  // without the host's `expanded`
    // The ids the user last chose. They are shown only when the host supplies no selection of its
    // own.
    Signal<std::vector<std::uint64_t>> stored_selection{std::vector<std::uint64_t>{}};
    // A counter and not a flag, so that each refused selection is a new value and wakes the revert
    // watcher, even twice in a row.
    Signal<std::uint64_t> revert{std::uint64_t{0}};
    double indent_step = default_indent_step;

    // Tracked: the List follows expansion changes by its own rows effect.
    std::set<std::uint64_t> expanded_now() {
        if (expanded_ids) return expanded_ids->get();
        const auto keys = tree->parts.expanded->get();
        const auto ids = TreePieceState::ids_of({keys.begin(), keys.end()});
        return {ids.begin(), ids.end()};
    }
    // Read untracked, for event handlers and the outline driver. With the host's signal, a row the
    // model does not know counts as collapsed.
    bool is_expanded(std::uint64_t id) {
        if (expanded_ids) return expanded_ids->get_untracked().contains(id);
        const auto key = tree->model->map_item(id);
        return key && tree->parts.expanded->get_untracked().contains(*key);
    }
    void set_expanded(std::uint64_t id, bool expanded) {
        // An event that repeats the present state ends here, so on_toggle is called only for a
        // real change.
        if (is_expanded(id) == expanded) return;
        const auto key = tree->model->map_item(id);
        if (!key) return;
        // Generic, because the same change is applied to a set of row ids or to the host's set of
        // keys.
        auto change = [expanded](auto& set, const auto& member) {
            expanded ? (void)set.insert(member) : (void)set.erase(member);
        };
        if (expanded_ids) {
            expanded_ids->update([&](std::set<std::uint64_t>& ids) { change(ids, id); });
        } else {
            tree->parts.expanded->update([&](std::set<std::string>& keys) { change(keys, *key); });
        }
        // Called after the set has changed, so a callback that reads the expansion sees the new
        // state.
        if (tree->parts.on_toggle) tree->parts.on_toggle(*key, expanded);
    }

    std::vector<VisibleRow> visible_rows() {
        // Must come before the index is read, or the rows would be those of the previous items.
        tree->model->rebuild();
        const auto expanded = expanded_now();
        std::vector<VisibleRow> rows;
        tree->model->with_index([&](const TreeIndex& index) {
            for (const auto& [id, depth] : index.visible([&](std::uint64_t row) { return expanded.contains(row); }))
                rows.push_back({id, depth});
        });
        return rows;
    }
    // Tracked, so the marker follows the row's expansion.
    std::string marker(std::uint64_t id) {
        // A row that cannot expand gets empty text. The label keeps its fixed frame, so the
        // content still lines up with that of its neighbours.
        if (!tree->can_expand(id)) return {};
        return expanded_now().contains(id) ? "▼" : "▶";
    }

    // The List's selection, in positions of the visible rows.
    std::vector<std::size_t> selection() {
        // The rows and the wanted ids are both read before the early return, so a caller that
        // tracks follows both even while nothing is selected.
        const auto rows = visible_rows();
        std::vector<std::uint64_t> wanted =
            tree->parts.selected ? TreePieceState::ids_of(tree->parts.selected()) : stored_selection.get();
        std::vector<std::size_t> positions;
        if (wanted.empty()) return positions;
        // Walking the rows gives positions in outline order, whatever the order of the wanted ids:
        // rows 5, 8, 9 with 9 and 5 wanted give 0 and 2. An id hidden under a collapsed parent has
        // no position and is left out.
        for (std::size_t position = 0; position < rows.size(); ++position) {
            const std::uint64_t id = rows[position].id;
            if (std::find(wanted.begin(), wanted.end(), id) != wanted.end() && !tree->is_section(id))
                positions.push_back(position);
        }
        return positions;
    }
    // One section row refuses the whole selection: nothing is stored, the host is not told, and
    // the counter makes the watcher send the earlier selection again.
    void selected_by_user(const std::vector<std::uint64_t>& ids) {
        if (std::any_of(ids.begin(), ids.end(), [&](std::uint64_t id) { return tree->is_section(id); })) {
            revert.update([](std::uint64_t& count) { ++count; });
            return;
        }
        stored_selection.set(ids);
        // Sections need no filtering here, since a selection that holds one has already returned
        // above.
        if (tree->parts.on_select) tree->parts.on_select(tree->keys_of(ids, false));
    }
};

// A fallback row: the indentation of its depth around the marker and the content.
struct FallbackRowProps {
    std::shared_ptr<Fallback> fallback;
    RowSignals<VisibleRow, std::uint64_t> row;

    // A mounted cell can be given another row through its item signal. The indentation, marker,
    // menu and content therefore read that signal instead of keeping the row seen at mount.
    NodeId mount(NodeId parent) && {
        const VisibleRow shown = row.item.get_untracked();
        // The left inset is depth times step: at depth 2 with the default step of 14 it is 28.
        auto indent = std::make_shared<PaddingLayout>(Insets{0, static_cast<double>(shown.depth) * fallback->indent_step, 0, 0});
        const NodeId node = create_child_with_state(
            parent, "kuv.tree_row", AnyValue::make<TreeRowLead>(TreeRowLead{shown.depth, fallback->indent_step}), indent);
        // Follows later changes of depth. The first run only subscribes, as the padding and the
        // node were just made with the present depth.
        create_effect(
            [node, indent, step = fallback->indent_step, item = row.item, first = true]() mutable {
                const std::uint64_t depth = item.with([](const VisibleRow& visible) { return visible.depth; });
                if (std::exchange(first, false)) return;
                untracked([&] {
                    // The layout object is shared with the node, so it is changed first; the send
                    // after it carries the new depth and asks for the relayout.
                    indent->set_insets({0, static_cast<double>(depth) * step, 0, 0});
                    tree::send_registered(node, TreeRowLead{depth, step}, kuv::Relayout::Yes);
                });
            },
            0);
        const NodeId line = create_layout_child(node, std::make_shared<StackLayout>(6, StackAlignment::Centre, true));
        auto id_of = project(row.item, [](const VisibleRow& visible) { return visible.id; });
        const NodeId marker = mount_piece(
            label([fallback = fallback, id_of] { return fallback->marker(id_of()); }) | frame(18.0, 18.0), line);
        tree::enable_gesture(marker);
        attach_node_handler(marker, [fallback = fallback, item = row.item](const Value& event) {
            if (!event.get<ev::Tap>()) return;
            // The id is read at the time of the tap, so the tap acts on the row the cell shows
            // now.
            const std::uint64_t id = item.get_untracked().id;
            fallback->set_expanded(id, !fallback->is_expanded(id));
        });
        // Needed because row_menu calls the host's menu function without checking that there is
        // one.
        if (fallback->tree->parts.context_menu) {
            // The menu of the row the cell shows when it is asked for.
            tree::context_menu_fn(node, std::make_shared<const MenuBuilder>([fallback = fallback, id_of](ev::Point) {
                                      return fallback->tree->row_menu(untracked(id_of));
                                  }));
        }
        // ContentOf keeps a fixed id, so the region is keyed by the row id to get content of its
        // own for another row.
        mount_piece(keyed_region<std::uint64_t>([id_of] { return std::optional(id_of()); },
                                                [fallback = fallback](const std::uint64_t& id) -> AnyPieceBox {
                                                    return std::make_unique<ContentOf>(fallback, id);
                                                }),
                    line);
        return node;
    }

    // The tree's own content for a row id, built from the tree's row signals.
    class ContentOf final : public AnyPiece {
    public:
        ContentOf(std::shared_ptr<Fallback> fallback, std::uint64_t id) : m_fallback(std::move(fallback)), m_id(id) {}
        // The model reports the content node through the out parameter. If it reports none, the
        // parent stands in as the mounted node.
        NodeId mount(NodeId parent) && override {
            std::optional<NodeId> content;
            m_fallback->tree->model->build(m_id, parent, &content);
            return content.value_or(parent);
        }

    private:
        std::shared_ptr<Fallback> m_fallback;
        std::uint64_t m_id;
    };
};

// The list already shows the refused selection although the stored one never changed, so the old
// positions have to be sent explicitly. On the first run the count is 0 and nothing is sent; the
// first refusal makes it 1 and triggers a push.
void create_revert_watcher(const std::shared_ptr<Fallback>& fallback) {
    create_effect(
        [fallback, last = std::optional<std::uint64_t>()]() mutable {
            const std::uint64_t count = fallback->revert.get();
            const bool changed = !last || *last != count;
            last = count;
            if (!changed || count == 0) return;
            untracked([&] {
                const auto positions = fallback->selection();
                // The job holds the tree weakly, so a waiting push does not keep an unmounted tree
                // alive.
                std::weak_ptr<TreePieceState> weak = fallback->tree;
                post_to_main([weak, positions] {
                    const auto tree = weak.lock();
                    if (!tree || !owner_is_alive(tree->owner) || !kuv::tree::contains(tree->node)) return;
                    kuv::tree::list_update_prop(tree->node, {positions.begin(), positions.end()});
                });
            });
        },
        0);
}

void create_fallback_reveal_watcher(const std::shared_ptr<Fallback>& fallback) {
    create_effect(
        [fallback, first = true]() mutable {
            const auto key = fallback->tree->parts.reveal->get();
            if (std::exchange(first, false) || !key) return;
            untracked([&] {
                const std::uint64_t id = row_id(*key);
                // The order does not matter here, unlike in the native outline: only the set
                // changes, and the List works out its rows from it. Ancestors already open are
                // skipped, while the others are reported through on_toggle.
                for (const std::uint64_t ancestor : fallback->tree->ancestors(id)) fallback->set_expanded(ancestor, true);
                std::weak_ptr<Fallback> weak = fallback;
                // After the drain that shows the newly expanded rows.
                post_to_main([weak, id] {
                    const auto alive = weak.lock();
                    if (!alive || !owner_is_alive(alive->tree->owner) || !kuv::tree::contains(alive->tree->node)) return;
                    // The position is worked out inside the job, because opening the ancestors
                    // shifts the rows. A key with no visible row selects nothing.
                    const auto rows = untracked([&] { return alive->visible_rows(); });
                    const auto found = std::find_if(rows.begin(), rows.end(), [&](const VisibleRow& row) { return row.id == id; });
                    if (found != rows.end()) kuv::tree::list_select_row(alive->tree->node, found - rows.begin(), RowReveal::ScrollIntoView,
                                                                  ScrollMotion::Animated);
                });
            });
        },
        1);
}

} // namespace

// Builds the List over the visible rows and stores its node as the tree's node, so the shared
// outline code works on it. The Fallback is captured by the List's callbacks and the handlers,
// which keep it alive.
NodeId mount_tree_fallback(NodeId parent, const std::shared_ptr<TreePieceState>& state) {
    auto fallback = std::make_shared<Fallback>();
    fallback->tree = state;
    fallback->indent_step = state->parts.indent.value_or(default_indent_step);
    // Created only without the host's signal; its presence is what switches the Fallback methods
    // to row ids.
    if (!state->parts.expanded) fallback->expanded_ids = Signal<std::set<std::uint64_t>>(std::set<std::uint64_t>{});

    auto list = List<VisibleRow, std::uint64_t>(
                    ListSource<VisibleRow, std::uint64_t>([fallback] { return fallback->visible_rows(); },
                                                          [](const VisibleRow& row) { return row.id; }),
                    [fallback](RowSignals<VisibleRow, std::uint64_t> row) -> AnyPieceBox {
                        return erase(Piece<FallbackRowProps>(FallbackRowProps{fallback, row}));
                    })
                    .selection([fallback] { return fallback->selection(); })
                    .on_select_many([fallback](std::vector<std::uint64_t> ids) { fallback->selected_by_user(ids); });
    if (const auto height = fixed_row_height(state->parts.row_height_tag, state->parts.row_height))
        list = std::move(list).row_height(*height);
    state->node = mount_piece(std::move(list), parent);

    // Takes the outline's expansion and move events on the list node. Selection does not come this
    // way but through on_select_many above.
    attach_node_handler(state->node, [fallback](const Value& event) {
        if (const auto* expanded = event.get<ev::TreeRowExpanded>()) {
            fallback->set_expanded(expanded->row, expanded->expanded);
        } else if (const auto* moved = event.get<ev::TreeRowMoved>()) {
            report_move(*fallback->tree, *moved);
        }
    });
    // The driver is the native one with another expansion test, since here the open rows are kept
    // in the Fallback and not in the tree's expanded_ids.
    auto driver = make_outline_driver(state, [fallback](std::uint64_t id) { return fallback->is_expanded(id); });
    // The list builds the rows; the outline's own cells stay empty.
    driver->row_builder = [](RowId, NodeId) { return CellContent{create_owner(), nullptr}; };
    driver->row_text = [](RowId) { return std::string(); };
    driver->row_list = {};
    driver->row_menu = {};  // each list row carries its menu
    // The driver is given away here, so the replacements above have to be made first.
    kuv::tree::outline_configure(state->node, std::move(driver));
    create_revert_watcher(fallback);
    if (state->parts.reveal) create_fallback_reveal_watcher(fallback);
    return state->node;
}

} // namespace kuv::detail
