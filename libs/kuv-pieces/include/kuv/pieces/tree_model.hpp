// The model behind a Tree piece: the host's callbacks (the items in display
// order, an item's key text, its parent's key text), the items of the last
// rebuild and their index (kuv/pieces/tree_index.hpp). Item ids are the row
// ids of the key texts. All callbacks run before either stored value is
// replaced, so readers see the previous items until the rebuild is done.
#pragma once

#include <kuv/base/borrow_cell.hpp>
#include <kuv/pieces/row_id.hpp>
#include <kuv/pieces/row_source.hpp>
#include <kuv/pieces/tree_index.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kuv {

template <class T>
class TreeModel final {
public:
    using SourceFn = std::function<std::vector<T>()>;
    using KeyFn = std::function<std::string(const T&)>;
    using ParentFn = std::function<std::optional<std::string>(const T&)>;

    TreeModel(std::shared_ptr<const SourceFn> source, std::shared_ptr<const KeyFn> key,
              std::shared_ptr<const ParentFn> parent)
        : m_source(std::move(source)), m_key(std::move(key)), m_parent(std::move(parent)) {}

    std::vector<OutlineRow> rebuild() {
        std::vector<T> fresh = (*m_source)();
        std::vector<std::uint64_t> ids;
        std::vector<std::optional<std::uint64_t>> parents;
        ids.reserve(fresh.size());
        parents.reserve(fresh.size());
        for (const T& item : fresh) ids.push_back(row_id((*m_key)(item)));
        for (const T& item : fresh) {
            const auto parent_key = (*m_parent)(item);
            parents.push_back(parent_key ? std::optional(row_id(*parent_key)) : std::nullopt);
        }
        TreeIndex index = TreeIndex::build(ids, parents);
        *m_items.borrow() = std::move(fresh);
        auto rows = index.rows();
        *m_index.borrow() = std::move(index);
        return rows;
    }

    // Runs `read` with the index; the access ends when it returns.
    template <class F>
    decltype(auto) with_index(F&& read) {
        auto index = m_index.borrow();
        return std::forward<F>(read)(std::as_const(*index));
    }
    std::vector<std::uint64_t> ordered_ids() {
        return with_index([](const TreeIndex& index) { return index.order(); });
    }
    std::uint64_t child_count(std::optional<std::uint64_t> parent) {
        return with_index([&](const TreeIndex& index) { return index.child_count(parent); });
    }
    std::uint64_t child_at(std::optional<std::uint64_t> parent, std::uint64_t n) {
        return with_index([&](const TreeIndex& index) { return index.child_at(parent, n); });
    }
    ParentLookup parent_of(std::uint64_t id) {
        return with_index([&](const TreeIndex& index) { return index.parent_of(id); });
    }

    std::optional<T> item_of(std::uint64_t id) {
        const auto position = with_index([&](const TreeIndex& index) { return index.position_of(id); });
        if (!position) return std::nullopt;
        auto items = m_items.borrow();
        if (*position >= items->size()) return std::nullopt;
        return (*items)[*position];
    }
    std::optional<std::string> map_item(std::uint64_t id) {
        auto item = item_of(id);
        if (!item) return std::nullopt;
        return (*m_key)(*item);
    }
    std::optional<RowSignals<T, std::string>> row_signals(std::uint64_t id) {
        auto item = item_of(id);
        if (!item) return std::nullopt;
        std::string key = (*m_key)(*item);
        Signal<T> item_signal(std::move(*item));
        Signal<std::string> key_signal(std::move(key));
        return RowSignals<T, std::string>{item_signal, key_signal};
    }
    void write_row(std::uint64_t id, const RowSignals<T, std::string>& pair) {
        auto item = item_of(id);
        if (!item) return;
        pair.key.set((*m_key)(*item));
        pair.item.set(std::move(*item));
    }

private:
    std::shared_ptr<const SourceFn> m_source;
    std::shared_ptr<const KeyFn> m_key;
    std::shared_ptr<const ParentFn> m_parent;
    BorrowCell<std::vector<T>> m_items{{}, "kuv: tree items already in use"};
    BorrowCell<TreeIndex> m_index{{}, "kuv: tree index already in use"};
};

// The first row, in item order, whose element identifier is `wanted`
// (exactly); none without an identifier callback.
template <class T>
std::optional<std::uint64_t> find_row_by_element_id(
    TreeModel<T>& model, const std::shared_ptr<const std::function<std::string(const std::string&)>>& row_element_id,
    std::string_view wanted) {
    if (!row_element_id) return std::nullopt;
    for (const std::uint64_t id : model.ordered_ids()) {
        const auto key = model.map_item(id);
        if (!key) continue;
        if ((*row_element_id)(*key) == wanted) return id;
    }
    return std::nullopt;
}

} // namespace kuv
