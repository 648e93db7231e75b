// The row model behind a collection piece: the host's two callbacks (the
// items in display order, and the key of an item), the items read at the
// last refresh and one row id per item (kuv/pieces/row_id.hpp). A host
// hands its items over shared (kuv/pieces/chunked_items.hpp), a constant
// vector or chunks it changes one at a time, so a refresh copies no item. Items
// that are shared handles to constant values are keyed once per handle: a
// handle the last refresh had keeps its id.
//
// A host that knows how its items changed may also answer the splices
// from an earlier answer to the current one (kuv/pieces/range_splice.hpp; an
// item replaced in place is removed and added):
// a refresh then keys only the added items and keeps those splices for the
// List, which hands them on instead of comparing every row.
//
// A refresh calls the host before it touches the stored lists, and no
// operation holds a list while it calls out, so the callbacks may read the
// source again. Row content is built from a pair of signals per row (the
// item and its key) made under the row's own owner; pointing a reused cell
// at another row rewrites the pair instead of rebuilding the content.
//
//   auto rows = std::make_shared<RowSource<Task, std::string>>(
//       [=] { return tasks.get(); }, [](const Task& task) { return task.id; });
//   rows->refresh_keys();
#pragma once

#include <kuv/base/borrow_cell.hpp>
#include <kuv/pieces/chunked_items.hpp>
#include <kuv/pieces/detail/carried_ids.hpp>
#include <kuv/pieces/detail/spliced_ids.hpp>
#include <kuv/pieces/row_id.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/reactive/tracking.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace kuv {

// Items handed over without a copy.
template <class T>
using SharedItems = ChunkedItems<T>;

template <class T, class K>
struct RowSignals {
    Signal<T> item;
    Signal<K> key;
};

template <class T, class K>
class RowSource final {
public:
    using SourceFn = std::function<SharedItems<T>()>;
    using KeyFn = std::function<K(const T&)>;
    // The splices from `earlier`, items the source answered before, to the
    // items it answers now; none when it cannot tell.
    using SplicesFn = std::function<std::optional<std::vector<RangeSplice>>(const SharedItems<T>& earlier)>;

    RowSource(std::shared_ptr<const SourceFn> source, std::shared_ptr<const KeyFn> key,
              std::shared_ptr<const SplicesFn> splices = nullptr)
        : m_source(std::move(source)), m_key(std::move(key)), m_told(std::move(splices)) {}
    RowSource(SourceFn source, KeyFn key)
        : RowSource(std::make_shared<const SourceFn>(std::move(source)), std::make_shared<const KeyFn>(std::move(key))) {}
    RowSource(std::function<std::vector<T>()> source, KeyFn key)
        : RowSource(SourceFn([source = std::move(source)] { return std::make_shared<const std::vector<T>>(source()); }),
                    std::move(key)) {}

    // Reads the source once and the key once per item (once per new handle
    // for items that are constant handles), then replaces both lists;
    // answers the caller's own copy of the new ids.
    std::vector<std::uint64_t> refresh_keys() {
        SharedItems<T> shared = (*m_source)();
        m_splices.reset();
        m_changed.reset();
        m_reload_told = false;
        if (auto spliced = told_splices(shared)) return take_spliced(std::move(shared), std::move(*spliced));
        const SharedItems<T>& fresh = shared;
        std::vector<std::uint64_t> ids(fresh.size());
        if constexpr (detail::carries_ids<T>) {
            std::vector<std::uint64_t> changed;
            for (const std::size_t position : carry_ids(fresh, ids)) {
                ids[position] = row_id((*m_key)(fresh[position]));
                changed.push_back(ids[position]);
            }
            m_changed = std::move(changed);
        } else {
            auto id = ids.begin();
            for (const T& item : fresh) *id++ = row_id((*m_key)(item));
        }
        *m_items.borrow() = std::move(shared);
        {
            auto stored = m_ids.borrow();
            stored->assign(ids.begin(), ids.end());  // keeps the stored capacity
        }
        return ids;
    }

    std::size_t len() { return m_items.borrow()->size(); }

    // The ids whose item the last refresh replaced, new rows among them; none
    // when items are plain values, which the source cannot tell apart cheaply,
    // so every row counts as changed.
    const std::optional<std::vector<std::uint64_t>>& changed_ids() const { return m_changed; }

    // The last refresh's change, when the source told it.
    const std::optional<RowSplices>& splices() const { return m_splices; }
    // Whether the source told a change of more rows than a reload costs.
    bool reload_told() const { return m_reload_told; }

    // A copy of the ids of the last refresh (or local edit).
    std::vector<std::uint64_t> ids() { return *m_ids.borrow(); }
    std::optional<std::uint64_t> id_at(std::size_t row) {
        auto ids = m_ids.borrow();
        if (row >= ids->size()) return std::nullopt;
        return (*ids)[row];
    }

    std::optional<T> item_at(std::size_t row) {
        auto items = m_items.borrow();
        if (row >= items->size()) return std::nullopt;
        return (*items)[row];
    }
    std::optional<K> key_at(std::size_t row) {
        auto item = item_at(row);
        if (!item) return std::nullopt;
        return (*m_key)(*item);
    }

    // Two new signals under the current owner: the row's item, then its key.
    std::optional<RowSignals<T, K>> row_signals(std::size_t row) {
        auto item = item_at(row);
        if (!item) return std::nullopt;
        K key = (*m_key)(*item);
        Signal<T> item_signal(std::move(*item));
        Signal<K> key_signal(std::move(key));
        return RowSignals<T, K>{item_signal, key_signal};
    }

    // Points an existing pair at another row: the key first, then the item,
    // both written even when unchanged.
    void write_row(std::size_t row, const RowSignals<T, K>& pair) {
        auto item = item_at(row);
        if (!item) return;
        K key = (*m_key)(*item);
        pair.key.set(std::move(key));
        pair.item.set(std::move(*item));
    }

    // Local edits made on the native list's request, ahead of the host's
    // own change; false when a position is out of range.
    bool move_row(std::size_t from, std::size_t to) {
        auto items = m_items.borrow();
        auto ids = m_ids.borrow();
        if (from >= items->size() || to >= items->size()) return false;
        T moved = (*items)[from];
        *items = items->erased(from).inserted(to, std::move(moved));
        move_entry(*ids, from, to);
        return true;
    }
    bool remove_row(std::size_t row) {
        auto items = m_items.borrow();
        auto ids = m_ids.borrow();
        if (row >= items->size()) return false;
        *items = items->erased(row);
        ids->erase(ids->begin() + static_cast<std::ptrdiff_t>(row));
        return true;
    }

    template <class V>
    static void move_entry(std::vector<V>& values, std::size_t from, std::size_t to) {
        V moved = std::move(values[from]);
        values.erase(values.begin() + static_cast<std::ptrdiff_t>(from));
        values.insert(values.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
    }

private:
    // The stored ids carried through the splices the source tells from the
    // items of the last refresh; none when it tells none or they do not fit.
    // The lists are let go before the host is asked.
    std::optional<detail::SplicedIds> told_splices(const SharedItems<T>& fresh) {
        if (!m_told) return std::nullopt;
        const SharedItems<T> earlier = *m_items.borrow();
        if (earlier.is(fresh)) return std::nullopt;
        const auto splices = untracked([&] { return (*m_told)(earlier); });
        if (!splices) return std::nullopt;
        m_reload_told = detail::longer_than_reload(*splices);
        // Too long to splice, the list reloads; the ids still follow the
        // change without a search for each item.
        if (m_reload_told) return detail::carry_ids_through(*m_ids.borrow(), *splices, fresh.size());
        return detail::splice_ids(*m_ids.borrow(), *splices, fresh.size());
    }

    std::vector<std::uint64_t> take_spliced(SharedItems<T> shared, detail::SplicedIds spliced) {
        std::vector<std::uint64_t> changed;
        for (const std::size_t position : spliced.added) {
            spliced.ids[position] = row_id((*m_key)(shared[position]));
            changed.push_back(spliced.ids[position]);
        }
        detail::pair_moved_entry(spliced);
        // Plain values may change in place unseen: every row counts as changed.
        if constexpr (detail::carries_ids<T>) m_changed = std::move(changed);
        if (!m_reload_told) m_splices = RowSplices{std::move(spliced.entries)};
        *m_items.borrow() = std::move(shared);
        *m_ids.borrow() = spliced.ids;
        return std::move(spliced.ids);
    }

    // Takes the ids of handles the last refresh had; answers the positions
    // still to key. The lists are let go before the caller keys them, as the
    // key function may read this source.
    std::vector<std::size_t> carry_ids(const SharedItems<T>& fresh, std::vector<std::uint64_t>& ids) {
        auto items = m_items.borrow();
        auto old_ids = m_ids.borrow();
        return detail::carry_ids(detail::addresses_of(*items), std::span<const std::uint64_t>(*old_ids),
                                 detail::addresses_of(fresh), std::span<std::uint64_t>(ids));
    }

    std::shared_ptr<const SourceFn> m_source;
    std::shared_ptr<const KeyFn> m_key;
    std::shared_ptr<const SplicesFn> m_told;
    // Shared with the host, so never changed in place: a local edit edits a copy.
    BorrowCell<SharedItems<T>> m_items{SharedItems<T>(), "kuv: row source items already in use"};
    BorrowCell<std::vector<std::uint64_t>> m_ids{{}, "kuv: row source ids already in use"};
    std::optional<std::vector<std::uint64_t>> m_changed;
    std::optional<RowSplices> m_splices;
    bool m_reload_told = false;
};

} // namespace kuv
