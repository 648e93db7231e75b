// Row ids a refresh takes over from the last one. Items that are shared
// handles to constant values keep their key while the handle is the same, so
// a refresh keys and hashes only the handles it has not seen; the rest cost
// one address comparison. Refreshes mostly keep the old order (a search
// drops rows, a capture adds one, an edit moves one), so each handle is
// first looked for just after the last one found. The few handles found out
// of order are looked for in one walk over the old addresses; an index of
// them is built only when many are.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace kuv::detail {

// The old positions of item addresses, for the handles not found in order.
class AddressIndex {
public:
    explicit AddressIndex(std::size_t count);
    // A repeated address keeps its first position: any of them carries the same id.
    void insert(const void* address, std::size_t position);
    std::optional<std::size_t> find(const void* address) const;

private:
    struct Slot {
        const void* address = nullptr;
        std::size_t position = 0;
        bool used = false;
    };
    std::size_t slot_of(const void* address) const;
    std::vector<Slot> m_slots;
};

// The new positions of handles not found in order, by address, until they
// are looked for among the old ones.
class OutOfOrder {
public:
    // Past this many an index of every old address costs less than a sorted
    // look-up per old handle, and a walk that finds nothing is wasted.
    static constexpr std::size_t walk_limit = 32;

    void add(const void* address, std::size_t position) { m_pending.emplace_back(address, position); }
    [[nodiscard]] bool past_walk_limit() const { return m_pending.size() > walk_limit; }

    // Gives each pending position the id of its address's first old position
    // (from one walk over the old addresses, or from `index`); answers the
    // positions whose address none had.
    template <class Address>
    std::vector<std::size_t> resolve(std::size_t old_count, Address old_address, std::span<const std::uint64_t> old_ids,
                                     std::span<std::uint64_t> ids, const AddressIndex* index) {
        std::vector<std::optional<std::size_t>> found(m_pending.size());
        if (index) {
            for (std::size_t entry = 0; entry < m_pending.size(); ++entry) found[entry] = index->find(m_pending[entry].first);
        } else if (!m_pending.empty()) {
            std::vector<std::pair<const void*, std::size_t>> by_address;  // address, entry
            for (std::size_t entry = 0; entry < m_pending.size(); ++entry) by_address.emplace_back(m_pending[entry].first, entry);
            std::ranges::sort(by_address);
            for (std::size_t old = 0; old < old_count; ++old) {
                const void* address = old_address(old);
                auto match = std::ranges::lower_bound(by_address, std::pair<const void*, std::size_t>(address, 0));
                for (; match != by_address.end() && match->first == address; ++match) {
                    if (!found[match->second]) found[match->second] = old;
                }
            }
        }
        std::vector<std::size_t> unmatched;
        for (std::size_t entry = 0; entry < m_pending.size(); ++entry) {
            const std::size_t position = m_pending[entry].second;
            if (found[entry]) ids[position] = old_ids[*found[entry]];
            else unmatched.push_back(position);
        }
        m_pending.clear();
        return unmatched;
    }

private:
    std::vector<std::pair<const void*, std::size_t>> m_pending;  // address, new position
};

template <class T>
struct IsConstHandle : std::false_type {};
template <class U>
struct IsConstHandle<std::shared_ptr<const U>> : std::true_type {};

// Handles that share an address keep the same key.
template <class T>
inline constexpr bool carries_ids = IsConstHandle<T>::value;

// Fills `ids` for each new handle whose address was among the old ones and
// answers the positions of the others, in order, whose ids are left for the
// caller.
template <class U>
std::vector<std::size_t> carry_ids(std::span<const std::shared_ptr<const U>> old_items,
                                   std::span<const std::uint64_t> old_ids,
                                   std::span<const std::shared_ptr<const U>> new_items, std::span<std::uint64_t> ids) {
    constexpr std::size_t in_order_reach = 4;
    const std::size_t old_count = std::min(old_items.size(), old_ids.size());
    const auto old_address = [&](std::size_t old) -> const void* { return old_items[old].get(); };
    std::vector<std::size_t> unmatched;
    OutOfOrder out_of_order;
    std::optional<AddressIndex> index;
    std::size_t next = 0;
    for (std::size_t position = 0; position < new_items.size(); ++position) {
        const void* address = new_items[position].get();
        std::optional<std::size_t> found;
        for (std::size_t old = next; old < std::min(old_count, next + in_order_reach) && !found; ++old) {
            if (old_items[old].get() == address) found = old;
        }
        if (!found && index) found = index->find(address);
        if (found) {
            ids[position] = old_ids[*found];
            next = *found + 1;
            continue;
        }
        if (index || old_count == 0) {
            unmatched.push_back(position);
            continue;
        }
        out_of_order.add(address, position);
        if (out_of_order.past_walk_limit()) {
            index.emplace(old_count);
            for (std::size_t old = 0; old < old_count; ++old) index->insert(old_address(old), old);
            std::ranges::move(out_of_order.resolve(old_count, old_address, old_ids, ids, &*index), std::back_inserter(unmatched));
        }
    }
    std::ranges::move(out_of_order.resolve(old_count, old_address, old_ids, ids, nullptr), std::back_inserter(unmatched));
    std::ranges::sort(unmatched);
    return unmatched;
}

} // namespace kuv::detail
