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

// The addresses the handles point at, side by side, read without touching
// any handle's count.
template <class Items>
std::vector<const void*> addresses_of(const Items& items) {
    std::vector<const void*> addresses;
    addresses.reserve(items.size());
    for (const auto& item : items) addresses.push_back(item.get());
    return addresses;
}

// Fills `ids` for each new handle whose address was among the old ones and
// answers the positions of the others, whose ids are left for the caller.
std::vector<std::size_t> carry_ids(std::span<const void* const> old_items, std::span<const std::uint64_t> old_ids,
                                   std::span<const void* const> new_items, std::span<std::uint64_t> ids);

} // namespace kuv::detail
