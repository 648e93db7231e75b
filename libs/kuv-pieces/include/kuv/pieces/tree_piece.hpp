// The Tree piece: a flat list of items, each naming its parent by key,
// shown as an outline ("kuv.tree") whose native view pulls its rows through
// an outline configuration. Rows expand and collapse, are selected, and may
// be moved under the same guard for the user and for scripts. Where the
// toolkit has no native outline the same rows are shown as an indented List
// with disclosure markers.
//
//   auto tree = TreePiece<Folder>(TreeSource<Folder>([=] { return folders.get(); },
//                                                    [](const Folder& f) { return f.id; },
//                                                    [](const Folder& f) { return f.parent; }),
//                                 [](RowSignals<Folder, std::string> row) { return erase(label(...)); })
//                   .on_select([=](std::vector<std::string> keys) { open(keys); });
#pragma once

#include <kuv/base/panic.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/collection_builders.hpp>
#include <kuv/pieces/detail/tree_core.hpp>
#include <kuv/pieces/tree_item_id.hpp>
#include <kuv/pieces/tree_model.hpp>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kuv {

namespace detail {

template <class T>
class TypedTreeModel final : public TreeRowModel {
public:
    TypedTreeModel(std::shared_ptr<TreeModel<T>> model, Shared<AnyPieceBox(RowSignals<T, std::string>)> row_builder,
                   std::shared_ptr<const RowElementId> element_id)
        : m_model(std::move(model)), m_row_builder(std::move(row_builder)), m_element_id(std::move(element_id)) {}

    std::vector<OutlineRow> rebuild() override { return m_model->rebuild(); }
    void with_index(const std::function<void(const TreeIndex&)>& read) override { m_model->with_index(read); }
    std::optional<std::string> map_item(std::uint64_t id) override { return m_model->map_item(id); }

    std::shared_ptr<const CellRebind> build(std::uint64_t id, NodeId cell, std::optional<NodeId>* content) override {
        auto pair = m_model->row_signals(id);
        if (!pair) return std::make_shared<const CellRebind>([](std::uint64_t) {});
        const NodeId node = std::move(*(*m_row_builder)(*pair)).mount(cell);
        if (content) *content = node;
        identify_tree_item(*m_model, m_element_id, node, id);
        return std::make_shared<const CellRebind>(
            [model = m_model, pair = *pair, node, element_id = m_element_id](std::uint64_t to) {
                show_tree_item(*model, pair, element_id, node, to);
            });
    }

private:
    std::shared_ptr<TreeModel<T>> m_model;
    Shared<AnyPieceBox(RowSignals<T, std::string>)> m_row_builder;
    std::shared_ptr<const RowElementId> m_element_id;
};

} // namespace detail

template <class T>
struct TreePieceSettings {
    std::optional<TreeSource<T>> source;  // taken by the mount
    Shared<AnyPieceBox(RowSignals<T, std::string>)> row_builder;
    detail::TreeParts parts;

    NodeId mount(NodeId parent) && {
        auto taken = std::exchange(source, std::nullopt);
        if (!taken || !taken->source) throw Panic("TreePiece built once");
        auto model = std::make_shared<TreeModel<T>>(taken->source, taken->key, taken->parent);
        auto rows = std::make_shared<detail::TypedTreeModel<T>>(model, row_builder, parts.row_element_id);
        return detail::mount_tree(parent, std::move(parts), std::move(rows));
    }
};

template <class T>
class TreePiece : public Piece<TreePieceSettings<T>> {
    using Base = Piece<TreePieceSettings<T>>;

public:
    TreePiece(TreeSource<T> source, std::function<AnyPieceBox(RowSignals<T, std::string>)> row_builder)
        : Base(TreePieceSettings<T>{}) {
        this->props.source = std::move(source);
        this->props.row_builder = share<AnyPieceBox(RowSignals<T, std::string>)>(std::move(row_builder));
    }

    TreePiece row_height(double height) && {
        parts().row_height_tag = 0;
        parts().row_height = height;
        return std::move(*this);
    }
    TreePiece indent(double step) && { return set(parts().indent, step); }
    TreePiece on_toggle(std::function<void(const std::string&, bool)> call) && { return set(parts().on_toggle, std::move(call)); }
    // The host keeps the expansion: the keys of the expanded rows.
    TreePiece expanded(Signal<std::set<std::string>> keys) && { return set(parts().expanded, keys); }
    TreePiece is_expandable(std::function<bool(const std::string&)> test) && {
        return set(parts().is_expandable, std::move(test));
    }
    TreePiece selected(std::function<std::vector<std::string>()> keys) && { return set(parts().selected, std::move(keys)); }
    TreePiece on_select(std::function<void(const std::vector<std::string>&)> call) && {
        return set(parts().on_select, std::move(call));
    }
    // The user may select several rows (with Ctrl and Shift); `on_select`
    // hears them all.
    TreePiece multiple_selection() && { return set(parts().multiple_selection, true); }
    // Rows may be moved; the guard answers true to refuse.
    TreePiece movable(detail::MoveCall on_move, detail::MoveTest guard = {}) && {
        parts().movable = true;
        parts().on_move = std::move(on_move);
        parts().move_guard = std::move(guard);
        return std::move(*this);
    }
    TreePiece row_text(std::function<std::string(const std::string&)> text) && { return set(parts().row_text, std::move(text)); }
    TreePiece reveal(Signal<std::optional<std::string>> key) && { return set(parts().reveal, key); }
    TreePiece row_element_id(std::function<std::string(const std::string&)> id) && {
        return set(parts().row_element_id, std::make_shared<const std::function<std::string(const std::string&)>>(std::move(id)));
    }
    TreePiece context_menu(std::function<MenuModel(const std::string&)> build) && {
        return set(parts().context_menu, std::move(build));
    }
    TreePiece sections(bool optional_natively = false) && {
        parts().sections = true;
        parts().sections_optional = optional_natively;
        return std::move(*this);
    }

private:
    detail::TreeParts& parts() { return this->props.parts; }
    template <class Field, class V>
    TreePiece set(Field& field, V value) {
        field = std::move(value);
        return std::move(*this);
    }
};

} // namespace kuv
