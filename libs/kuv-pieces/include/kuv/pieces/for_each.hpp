// A for-each region: one row per item of a reactive list, all mounted, in
// list order, under one region node. Rows are identified by the key text of
// their item: when the list changes, rows whose key stays keep their nodes,
// owners and state and only move, new keys get new rows, and rows of keys
// that went are disposed and detached. A row reads its item through its
// handle, so an item that changes under the same key updates in place.
//
//   mount_piece(column(group(for_each<Step>([=] { return steps.get(); },
//                                           [](const Step& step) { return step.id; },
//                                           [](RowHandle<Step> row) { return as_any(label([row] { return row.get().title; })); }))),
//               parent);
//
// Two items with the same key get a row each; on a change the first old row
// with that key goes to the first of them. Keys are compared by a 64-bit
// hash of their text.
#pragma once

#include <kuv/core/piece.hpp>
#include <kuv/reactive/signal.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

std::uint64_t row_key_id(std::string_view key);

// The two signals of one row, owned by the row: its item and its key.
template <class Item>
class RowHandle {
public:
    RowHandle(Item item, std::string key) : m_item(std::move(item)), m_key(std::move(key)) {}
    Item get() const { return m_item.get(); }    // tracked
    std::string key() const { return m_key.get(); }  // tracked
    void write(Item item, std::string key) const {
        m_key.set(std::move(key));
        m_item.set(std::move(item));
    }

private:
    Signal<Item> m_item;
    Signal<std::string> m_key;
};

namespace detail {

// What the region needs of its items, whatever their type.
class RowSource {
public:
    virtual ~RowSource() = default;
    // Reads the items (tracked by the caller's observer) and keeps them.
    virtual std::vector<std::uint64_t> refresh_keys() = 0;
    // The row's handle, made under the current owner.
    virtual std::shared_ptr<void> row_signals(std::size_t position) = 0;
    virtual void write_row(std::size_t position, const std::shared_ptr<void>& handle) = 0;
    virtual AnyPieceBox build_row(const std::shared_ptr<void>& handle) = 0;
};

NodeId mount_for_each(std::shared_ptr<RowSource> source, NodeId parent);

template <class Item>
class TypedRowSource final : public RowSource {
public:
    using Items = std::function<std::vector<Item>()>;
    using Key = std::function<std::string(const Item&)>;
    using Build = std::function<AnyPieceBox(RowHandle<Item>)>;

    TypedRowSource(Items items, Key key, Build build)
        : m_items_of(std::move(items)), m_key_of(std::move(key)), m_build(std::move(build)) {}

    std::vector<std::uint64_t> refresh_keys() override {
        m_items = m_items_of();
        std::vector<std::uint64_t> ids;
        ids.reserve(m_items.size());
        for (const Item& item : m_items) ids.push_back(row_key_id(m_key_of(item)));
        return ids;
    }
    std::shared_ptr<void> row_signals(std::size_t position) override {
        const Item& item = m_items.at(position);
        return std::make_shared<RowHandle<Item>>(item, m_key_of(item));
    }
    void write_row(std::size_t position, const std::shared_ptr<void>& handle) override {
        const Item& item = m_items.at(position);
        static_cast<RowHandle<Item>*>(handle.get())->write(item, m_key_of(item));
    }
    AnyPieceBox build_row(const std::shared_ptr<void>& handle) override {
        return m_build(*static_cast<RowHandle<Item>*>(handle.get()));
    }

private:
    Items m_items_of;
    Key m_key_of;
    Build m_build;
    std::vector<Item> m_items;
};

} // namespace detail

struct ForEachSettings {
    std::shared_ptr<detail::RowSource> source;
    NodeId mount(NodeId parent) && { return detail::mount_for_each(std::move(source), parent); }
};
using ForEach = Piece<ForEachSettings>;

template <class Item>
ForEach for_each(std::function<std::vector<Item>()> items, std::function<std::string(const Item&)> key,
                 std::function<AnyPieceBox(RowHandle<Item>)> row) {
    return ForEach{{std::make_shared<detail::TypedRowSource<Item>>(std::move(items), std::move(key), std::move(row))}};
}

} // namespace kuv
