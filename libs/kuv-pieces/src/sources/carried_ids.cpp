/*
 * Carries row ids from an old list of item addresses to a new one, and returns the new positions
 * that found no match. Items mostly in order are matched by looking a few places ahead of the last
 * match. Others cost a scan of the old list, and after a limited number of scans a hash index is
 * built once and used instead. The ids of unmatched positions are left unwritten for the caller to
 * fill.
 */
#include <kuv/pieces/detail/carried_ids.hpp>

#include <algorithm>
#include <bit>

namespace kuv::detail {

// The slot count is a power of two, so a mask can wrap positions, and more than twice the item
// count: 3 items give 8 slots, none give 1. Inserting at most that many addresses leaves a free
// slot, which ends every probe.
AddressIndex::AddressIndex(std::size_t count) : m_slots(std::bit_ceil(2 * count + 1)) {}

std::size_t AddressIndex::slot_of(const void* address) const {
    // Fibonacci hashing spreads the aligned addresses over the slots.
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address));
    return static_cast<std::size_t>((bits * 0x9e3779b97f4a7c15ULL) >> 32) & (m_slots.size() - 1);
}

void AddressIndex::insert(const void* address, std::size_t position) {
    for (std::size_t slot = slot_of(address);; slot = (slot + 1) & (m_slots.size() - 1)) {
        Slot& entry = m_slots[slot];
        if (!entry.used) {
            entry = {address, position, true};
            return;
        }
        // A repeated address keeps its first position.
        if (entry.address == address) return;
    }
}

std::optional<std::size_t> AddressIndex::find(const void* address) const {
    for (std::size_t slot = slot_of(address);; slot = (slot + 1) & (m_slots.size() - 1)) {
        const Slot& entry = m_slots[slot];
        if (!entry.used) return std::nullopt;
        if (entry.address == address) return entry.position;
    }
}

namespace {

// The old position of the address: the first after `next`, else the first
// before it; one pass over contiguous addresses.
std::optional<std::size_t> scan_for(std::span<const void* const> old_items, std::size_t old_count, std::size_t next,
                                    const void* address) {
    for (std::size_t old = next; old < old_count; ++old)
        if (old_items[old] == address) return old;
    for (std::size_t old = 0; old < std::min(next, old_count); ++old)
        if (old_items[old] == address) return old;
    return std::nullopt;
}

} // namespace

std::vector<std::size_t> carry_ids(std::span<const void* const> old_items, std::span<const std::uint64_t> old_ids,
                                   std::span<const void* const> new_items, std::span<std::uint64_t> ids) {
    constexpr std::size_t in_order_reach = 4;
    // Past this many scans an index of every old address costs less.
    constexpr std::size_t scan_limit = 16;
    // An old item without an id has nothing to carry, so it is left out of the matching.
    const std::size_t old_count = std::min(old_items.size(), old_ids.size());
    std::vector<std::size_t> unmatched;
    std::optional<AddressIndex> index;
    std::size_t scans = 0;
    std::size_t next = 0;
    // Old A, B, C, D with ids 10 to 13 and new A, C, X, B: A takes 10, C is found one place ahead
    // and takes 12, X is unmatched, and a scan wraps back to B for 11. Position 2 is returned.
    for (std::size_t position = 0; position < new_items.size(); ++position) {
        const void* address = new_items[position];
        std::optional<std::size_t> found;
        for (std::size_t old = next; old < std::min(old_count, next + in_order_reach) && !found; ++old) {
            if (old_items[old] == address) found = old;
        }
        if (!found && old_count > 0) {
            // The first 16 misses scan; the next one builds the index, which serves the rest of
            // the call.
            if (!index && scans < scan_limit) {
                ++scans;
                found = scan_for(old_items, old_count, next, address);
            } else {
                if (!index) {
                    index.emplace(old_count);
                    for (std::size_t old = 0; old < old_count; ++old) index->insert(old_items[old], old);
                }
                found = index->find(address);
            }
        }
        if (found) {
            ids[position] = old_ids[*found];
            // The search resumes after the match, so one removed row shifts the window instead of
            // forcing scans for those behind it.
            next = *found + 1;
        } else {
            unmatched.push_back(position);
        }
    }
    return unmatched;
}


} // namespace kuv::detail
