#include <kuv/pieces/detail/carried_ids.hpp>

#include <bit>

namespace kuv::detail {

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

} // namespace kuv::detail
