// A generational slot arena: entries named by (version, index) keys. A slot's
// version is odd while occupied and even while vacant; removing an entry bumps
// it, so every key of the removed entry stays stale even after reuse. Freed
// slots are reused last in, first out. Slot 0 is a sentinel, never occupied.
// Keys come only from `insert`, so their versions are odd: a key matching its
// slot's version names a live entry, with no test of the version's parity.
#pragma once

#include <kuv/base/panic.hpp>
#include <kuv/reactive/key.hpp>

#include <bit>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kuv {

[[noreturn]] void panic_invalid_key();

template <class Entry>
class SlotArena {
public:
    // The sentinel's version is even and not 0, so neither the untracked
    // marker (version 0) nor any issued key matches it.
    SlotArena() { m_slots.push_back(Slot{sentinel_version, 0, Entry{}}); }

    ReactiveKey insert(Entry entry) {
        const std::uint32_t count = m_slot_count;
        std::uint32_t index;
        if (m_free_head < count) {
            index = m_free_head;
            Slot& slot = m_slots[index];
            m_free_head = slot.next_free;
            slot.version += 1;
            slot.entry = std::move(entry);
        } else {
            if (count == 0xFFFF'FFFFu) throw Panic("kuv-reactive: arena full");
            index = count;
            m_slots.push_back(Slot{1, 0, std::move(entry)});
            m_slot_count = index + 1;
            m_free_head = index + 1;
        }
        ++m_live_count;
        return ReactiveKey{m_slots[index].version, index};
    }

    bool contains(ReactiveKey key) const noexcept {
        const auto [version, index] = split(key);
        return index < m_slot_count && m_slots[index].version == version;
    }

    Entry* get(ReactiveKey key) noexcept { return contains(key) ? &m_slots[key.slot_index()].entry : nullptr; }
    const Entry* get(ReactiveKey key) const noexcept {
        return contains(key) ? &m_slots[key.slot_index()].entry : nullptr;
    }

    // As get, for a key that named an entry of this arena once: every key the
    // runtime keeps itself (edges, queues, runs begun) was checked on its way in.
    // The arena never shrinks, so its index needs no range check.
    Entry* get_once_live(ReactiveKey key) noexcept {
        const auto [version, index] = split(key);
        Slot& slot = m_slots[index];
        return slot.version == version ? &slot.entry : nullptr;
    }

    // The live entry, or the invalid-key panic.
    Entry& at(ReactiveKey key) {
        if (!contains(key)) panic_invalid_key();
        return m_slots[key.slot_index()].entry;
    }

    std::optional<Entry> remove(ReactiveKey key) {
        if (!contains(key)) return std::nullopt;
        Slot& slot = m_slots[key.slot_index()];
        std::optional<Entry> removed(std::move(slot.entry));
        slot.entry = Entry{};
        slot.next_free = m_free_head;
        slot.version += 1;
        m_free_head = key.slot_index();
        --m_live_count;
        return removed;
    }

    std::uint32_t slot_count() const noexcept { return m_slot_count; }
    std::uint32_t live_count() const noexcept { return m_live_count; }
    std::uint32_t free_head() const noexcept { return m_free_head; }

private:
    static constexpr std::uint32_t sentinel_version = 2;

    // The key's fields taken from it as one word (see ReactiveKey::slot_index).
    struct KeyParts {
        std::uint32_t version;
        std::uint32_t index;
    };
    static KeyParts split(ReactiveKey key) noexcept {
        return {static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(key)), key.slot_index()};
    }

    // The version leads, so checking a key and reading the entry's first
    // fields touch one cache line.
    struct Slot {
        std::uint32_t version;
        std::uint32_t next_free;
        Entry entry;
    };
    std::vector<Slot> m_slots;
    // The size of `m_slots`, kept apart: a key check then needs no division
    // by the slot size.
    std::uint32_t m_slot_count = 1;
    std::uint32_t m_free_head = 1;
    std::uint32_t m_live_count = 0;
};

} // namespace kuv
