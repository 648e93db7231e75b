// A collection's items as a persistent sequence of shared fixed-size
// chunks. A version is never changed once made: an insertion, removal or
// replacement answers a new version that copies one chunk and the small
// table of chunk handles, and shares every other chunk with the old one.
// So a host that changes one row of a hundred thousand copies a few hundred
// handles, not every item, and an old version read elsewhere stays as it was.
//
// A shared vector handed over whole becomes one chunk without a copy, so
// hosts that keep their rows as a constant vector hand them on unchanged.
//
//   kuv::ChunkedItems<Task>::Builder built;
//   for (Task& task : tasks) built.push_back(std::move(task));
//   auto rows = std::move(built).build();
//   auto fewer = rows.erased(3);           // `rows` still holds row 3
//   for (const Task& task : fewer) ...
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace kuv {

template <class T>
class ChunkedItems {
    using Chunk = std::vector<T>;
    using ChunkRef = std::shared_ptr<const Chunk>;

    // The chunks in order, with the count of items up to the end of each.
    struct Table {
        std::vector<ChunkRef> chunks;
        std::vector<std::size_t> ends;
    };

public:
    // A chunk built or split here holds this many items; one that an
    // insertion grows past twice as many is split in two, and one that
    // removals empty is dropped.
    static constexpr std::size_t chunk_size = 256;

    class Builder;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        reference operator*() const { return *m_at; }
        pointer operator->() const { return m_at; }
        const_iterator& operator++() {
            if (++m_at == m_chunk_end) enter(m_chunk + 1);
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        // No chunk is empty, so an item's address names its place; the end has none.
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_at == b.m_at; }

    private:
        friend class ChunkedItems;
        const_iterator(const Table* table, std::size_t chunk) : m_table(table) { enter(chunk); }
        void enter(std::size_t chunk) {
            m_chunk = chunk;
            if (chunk == m_table->chunks.size()) {
                m_at = m_chunk_end = nullptr;
                return;
            }
            const Chunk& items = *m_table->chunks[chunk];
            m_at = items.data();
            m_chunk_end = m_at + items.size();
        }
        const Table* m_table = nullptr;
        std::size_t m_chunk = 0;
        const T* m_at = nullptr;
        const T* m_chunk_end = nullptr;
    };

    ChunkedItems() : m_table(std::make_shared<const Table>()) {}
    // Takes the vector as one chunk, sharing it; implicit, so a host that
    // answers a shared vector answers items.
    ChunkedItems(std::shared_ptr<const std::vector<T>> items) : ChunkedItems() {
        if (!items || items->empty()) return;
        const std::size_t count = items->size();
        m_table = std::make_shared<const Table>(Table{{std::move(items)}, {count}});
    }
    explicit ChunkedItems(std::vector<T> items) : ChunkedItems(std::make_shared<const std::vector<T>>(std::move(items))) {}

    [[nodiscard]] std::size_t size() const { return m_table->ends.empty() ? 0 : m_table->ends.back(); }
    [[nodiscard]] bool empty() const { return size() == 0; }

    // Row `position`, which must be below `size()`; finds its chunk by a binary search.
    [[nodiscard]] const T& operator[](std::size_t position) const {
        const auto [chunk, offset] = locate(position);
        return (*m_table->chunks[chunk])[offset];
    }

    [[nodiscard]] const_iterator begin() const { return const_iterator(m_table.get(), 0); }
    [[nodiscard]] const_iterator end() const { return const_iterator(m_table.get(), m_table->chunks.size()); }

    // A new version with `item` at `position` (at most `size()`).
    [[nodiscard]] ChunkedItems inserted(std::size_t position, T item) const {
        if (m_table->chunks.empty()) return ChunkedItems(std::vector<T>{std::move(item)});
        // At the very end the item joins the last chunk.
        const auto [chunk, offset] = position == size() ? std::pair(m_table->chunks.size() - 1, m_table->chunks.back()->size())
                                                        : locate(position);
        Chunk edited = *m_table->chunks[chunk];
        edited.insert(edited.begin() + static_cast<std::ptrdiff_t>(offset), std::move(item));
        return with_chunk_replaced(chunk, std::move(edited));
    }

    // A new version without row `position` (below `size()`).
    [[nodiscard]] ChunkedItems erased(std::size_t position) const {
        const auto [chunk, offset] = locate(position);
        Chunk edited = *m_table->chunks[chunk];
        edited.erase(edited.begin() + static_cast<std::ptrdiff_t>(offset));
        return with_chunk_replaced(chunk, std::move(edited));
    }

    // A new version with row `position` (below `size()`) replaced by `item`.
    [[nodiscard]] ChunkedItems replaced(std::size_t position, T item) const {
        const auto [chunk, offset] = locate(position);
        Chunk edited = *m_table->chunks[chunk];
        edited[offset] = std::move(item);
        return with_chunk_replaced(chunk, std::move(edited));
    }

    // Whether both are the same version: made by the same edit or build, or
    // copies of it. Answers in constant time.
    [[nodiscard]] bool is(const ChunkedItems& other) const { return m_table == other.m_table; }

    // Names this version without holding its items.
    [[nodiscard]] std::weak_ptr<const void> version() const { return m_table; }
    [[nodiscard]] bool is_version(const std::weak_ptr<const void>& version) const {
        return version.lock() == m_table;
    }

    // Equal items in the same order; chunks both versions share are not read.
    friend bool operator==(const ChunkedItems& a, const ChunkedItems& b)
        requires std::equality_comparable<T>
    {
        if (a.is(b)) return true;
        if (a.size() != b.size()) return false;
        if (a.m_table->ends == b.m_table->ends) {
            for (std::size_t chunk = 0; chunk < a.m_table->chunks.size(); ++chunk) {
                const ChunkRef& mine = a.m_table->chunks[chunk];
                const ChunkRef& theirs = b.m_table->chunks[chunk];
                if (mine != theirs && *mine != *theirs) return false;
            }
            return true;
        }
        return std::equal(a.begin(), a.end(), b.begin());
    }

private:
    explicit ChunkedItems(Table table) : m_table(std::make_shared<const Table>(std::move(table))) {}

    std::pair<std::size_t, std::size_t> locate(std::size_t position) const {
        const auto& ends = m_table->ends;
        const auto chunk = static_cast<std::size_t>(std::ranges::upper_bound(ends, position) - ends.begin());
        return {chunk, chunk == 0 ? position : position - ends[chunk - 1]};
    }

    // The table with chunk `at` replaced by `edited`: split when it grew too
    // long, dropped when it is empty, and the counts after it shifted.
    ChunkedItems with_chunk_replaced(std::size_t at, Chunk edited) const {
        const Table& old = *m_table;
        Table table;
        table.chunks.reserve(old.chunks.size() + 1);
        table.chunks.assign(old.chunks.begin(), old.chunks.begin() + static_cast<std::ptrdiff_t>(at));
        if (edited.size() > 2 * chunk_size) {
            const auto middle = edited.begin() + static_cast<std::ptrdiff_t>(edited.size() / 2);
            table.chunks.push_back(std::make_shared<const Chunk>(std::make_move_iterator(edited.begin()),
                                                                 std::make_move_iterator(middle)));
            table.chunks.push_back(std::make_shared<const Chunk>(std::make_move_iterator(middle),
                                                                 std::make_move_iterator(edited.end())));
        } else if (!edited.empty()) {
            table.chunks.push_back(std::make_shared<const Chunk>(std::move(edited)));
        }
        table.chunks.insert(table.chunks.end(), old.chunks.begin() + static_cast<std::ptrdiff_t>(at) + 1, old.chunks.end());
        table.ends.reserve(table.chunks.size());
        std::size_t count = at == 0 ? 0 : old.ends[at - 1];
        table.ends.assign(old.ends.begin(), old.ends.begin() + static_cast<std::ptrdiff_t>(at));
        for (std::size_t chunk = at; chunk < table.chunks.size(); ++chunk) {
            count += table.chunks[chunk]->size();
            table.ends.push_back(count);
        }
        return ChunkedItems(std::move(table));
    }

    std::shared_ptr<const Table> m_table;
};

// Makes a version item by item, in chunks of `chunk_size`.
template <class T>
class ChunkedItems<T>::Builder {
public:
    void push_back(T item) {
        if (m_open.size() == chunk_size) close_chunk();
        if (m_open.empty()) m_open.reserve(chunk_size);
        m_open.push_back(std::move(item));
    }

    [[nodiscard]] ChunkedItems build() && {
        if (!m_open.empty()) close_chunk();
        if (m_table.chunks.empty()) return ChunkedItems();
        return ChunkedItems(std::move(m_table));
    }

private:
    void close_chunk() {
        m_count += m_open.size();
        m_table.chunks.push_back(std::make_shared<const Chunk>(std::move(m_open)));
        m_table.ends.push_back(m_count);
        m_open = {};
    }

    Table m_table;
    Chunk m_open;
    std::size_t m_count = 0;
};

} // namespace kuv
