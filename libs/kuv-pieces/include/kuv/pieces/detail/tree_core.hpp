// The Tree piece below its item type: the mount, the outline configuration,
// the node handler, the effects and the list fallback work on row ids and
// key texts, and reach the typed items through `TreeRowModel`. Hosts use
// kuv/pieces/tree_piece.hpp.
#pragma once

#include <kuv/core/node_id.hpp>
#include <kuv/core/piece.hpp>
#include <kuv/list/list_driver.hpp>
#include <kuv/menu/menu.hpp>
#include <kuv/pieces/collection_builders.hpp>
#include <kuv/pieces/tree_index.hpp>
#include <kuv/reactive/signal.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kuv {

// The props record a "kuv.tree" node is created with.
struct TreeProps {
    std::uint64_t row_height_tag = 1;  // 0 fixed, 1 automatic
    double row_height = 0;
    std::uint64_t indent_tag = 0;  // 0 absent, 1 present
    double indent = 0;
    bool sections = false;
    bool selectable = false;
    bool sections_optional = false;
    bool movable = false;
    friend bool operator==(const TreeProps&, const TreeProps&) = default;
};

// What a fallback row shows before its content: the disclosure marker and
// the indentation of its depth.
struct TreeRowLead {
    std::uint64_t depth = 0;
    double indent_step = 14;
    friend bool operator==(const TreeRowLead&, const TreeRowLead&) = default;
};

namespace detail {

class TreeRowModel {
public:
    virtual ~TreeRowModel() = default;
    virtual std::vector<OutlineRow> rebuild() = 0;
    virtual void with_index(const std::function<void(const TreeIndex&)>& read) = 0;
    virtual std::optional<std::string> map_item(std::uint64_t id) = 0;
    // Mounts the row's content into `cell` under the current owner; the
    // answer points it at another row (none: the id names no item).
    virtual std::shared_ptr<const CellRebind> build(std::uint64_t id, NodeId cell, std::optional<NodeId>* content) = 0;
};

using MoveCall = std::function<void(const std::string& moved, const std::optional<std::string>& parent,
                                    std::uint64_t position, std::uint64_t further)>;
using MoveTest = std::function<bool(const std::string& moved, const std::optional<std::string>& parent,
                                    std::uint64_t position, std::uint64_t further)>;

struct TreeParts {
    std::uint64_t row_height_tag = 1;
    double row_height = 0;
    std::optional<double> indent;
    std::function<void(const std::string& key, bool expanded)> on_toggle;
    std::optional<Signal<std::set<std::string>>> expanded;
    std::function<bool(const std::string& key)> is_expandable;
    std::function<std::vector<std::string>()> selected;
    std::function<void(const std::vector<std::string>& keys)> on_select;
    MoveCall on_move;
    MoveTest move_guard;  // true refuses
    std::function<std::string(const std::string& key)> row_text;
    std::optional<Signal<std::optional<std::string>>> reveal;
    std::shared_ptr<const std::function<std::string(const std::string&)>> row_element_id;
    // Built under an owner of its own; building the next menu disposes it.
    std::function<MenuModel(const std::string& key)> context_menu;
    bool sections = false;
    bool sections_optional = false;
    bool movable = false;
    // The native outline lets the user select several rows.
    bool multiple_selection = false;
};

NodeId mount_tree(NodeId parent, TreeParts parts, std::shared_ptr<TreeRowModel> model);

} // namespace detail

} // namespace kuv
