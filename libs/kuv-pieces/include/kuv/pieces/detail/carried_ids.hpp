// Row ids a refresh takes over from the last one. Items that are shared
// handles to constant values keep their key while the handle is the same, so
// a refresh keys and hashes only the handles it has not seen; the rest cost
// one address comparison. Refreshes mostly keep the old order (a search
// drops rows, a capture adds one, an edit moves one), so each handle is
// first looked for just after the last one found, then in one pass over the
// old addresses, which also finds where the order goes on after a run of
// dropped rows; an index of the old addresses is built only when many
// handles need that pass.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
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

template <class T>
struct IsConstHandle : std::false_type {};
template <class U>
struct IsConstHandle<std::shared_ptr<const U>> : std::true_type {};

// Handles that share an address keep the same key.
template <class T>
inline constexpr bool carries_ids = IsConstHandle<T>::value;

// The old position of the address: the first after `next`, else the first
// before it; one pass over contiguous addresses.
template <class U>
std::optional<std::size_t> scan_for(std::span<const std::shared_ptr<const U>> old_items, std::size_t old_count,
                                    std::size_t next, const void* address) {
    for (std::size_t old = next; old < old_count; ++old)
        if (old_items[old].get() == address) return old;
    for (std::size_t old = 0; old < std::min(next, old_count); ++old)
        if (old_items[old].get() == address) return old;
    return std::nullopt;
}

// Fills `ids` for each new handle whose address was among the old ones and
// answers the positions of the others, whose ids are left for the caller.
template <class U>
std::vector<std::size_t> carry_ids(std::span<const std::shared_ptr<const U>> old_items,
                                   std::span<const std::uint64_t> old_ids,
                                   std::span<const std::shared_ptr<const U>> new_items, std::span<std::uint64_t> ids) {
    constexpr std::size_t in_order_reach = 4;
    // Past this many scans an index of every old address costs less.
    constexpr std::size_t scan_limit = 16;
    const std::size_t old_count = std::min(old_items.size(), old_ids.size());
    std::vector<std::size_t> unmatched;
    std::optional<AddressIndex> index;
    std::size_t scans = 0;
    std::size_t next = 0;
    for (std::size_t position = 0; position < new_items.size(); ++position) {
        const void* address = new_items[position].get();
        std::optional<std::size_t> found;
        for (std::size_t old = next; old < std::min(old_count, next + in_order_reach) && !found; ++old) {
            if (old_items[old].get() == address) found = old;
        }
        if (!found && old_count > 0) {
            if (!index && scans < scan_limit) {
                ++scans;
                found = scan_for(old_items, old_count, next, address);
            } else {
                if (!index) {
                    index.emplace(old_count);
                    for (std::size_t old = 0; old < old_count; ++old) index->insert(old_items[old].get(), old);
                }
                found = index->find(address);
            }
        }
        if (found) {
            ids[position] = old_ids[*found];
            next = *found + 1;
        } else {
            unmatched.push_back(position);
        }
    }
    return unmatched;
}

} // namespace kuv::detail
