// A map kept as sorted entries in one run: what a document's fields and
// registers hold, without a tree node per entry. With OneEntry::InPlace a
// map of one entry (nearly every register) keeps it in place, and more live
// in a vector behind one pointer, so the map takes the room of its one entry
// (its key type needs a none() that no entry holds); otherwise the entries
// live in a vector. It offers the part of
// std::map the model uses, with lookups by any type the key compares with
// (a std::string_view for a std::string key).
//
//   FlatMap<std::string, int> counts{{"a", 1}};
//   counts["b"] = 2;                  // inserted in key order
//   if (auto found = counts.find("a"); found != counts.end()) ...
//
// Unlike std::map, an insertion or removal moves the other entries: an
// iterator or reference taken before one must not be used after it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace ostrel {

enum class OneEntry : std::uint8_t { InVector, InPlace };

// The entries of a map that keeps one in place: none, the one entry, or
// many in a vector behind a pointer, all in the room of one entry. The key
// tells the forms apart: an entry's key is never `Key::none()`, and the
// other form starts with a key that is. Both forms start with a key, so it
// may be read whichever form is held.
template <class Key, class Value>
class OneOrMany {
public:
    using value_type = std::pair<Key, Value>;
    using Many = std::vector<value_type>;

    OneOrMany() { new (&m_slot.other) Other(); }
    OneOrMany(const OneOrMany& from) : OneOrMany() {
        if (const value_type* one = from.one()) set_one(*one);
        else if (const Many* many = from.many()) set_many(*many);
    }
    OneOrMany(OneOrMany&& from) noexcept : OneOrMany() { take(from); }
    OneOrMany& operator=(const OneOrMany& from) {
        if (this != &from) {
            OneOrMany copy(from);
            clear();
            take(copy);
        }
        return *this;
    }
    OneOrMany& operator=(OneOrMany&& from) noexcept {
        if (this != &from) {
            clear();
            take(from);
        }
        return *this;
    }
    ~OneOrMany() { clear(); }

    [[nodiscard]] value_type* one() { return holds_one() ? &m_slot.one : nullptr; }
    [[nodiscard]] const value_type* one() const { return holds_one() ? &m_slot.one : nullptr; }
    [[nodiscard]] Many* many() { return holds_one() ? nullptr : m_slot.other.many; }
    [[nodiscard]] const Many* many() const { return holds_one() ? nullptr : m_slot.other.many; }

    void clear() noexcept {
        if (holds_one()) {
            m_slot.one.~value_type();
            new (&m_slot.other) Other();
        } else {
            delete std::exchange(m_slot.other.many, nullptr);
        }
    }
    value_type& set_one(value_type entry) {
        clear();
        m_slot.other.~Other();
        new (&m_slot.one) value_type(std::move(entry));
        return m_slot.one;
    }
    Many& set_many(Many entries) {
        auto made = std::make_unique<Many>(std::move(entries));
        clear();
        m_slot.other.many = made.release();
        return *m_slot.other.many;
    }

private:
    struct Other {
        Key none = Key::none();
        Many* many = nullptr;
    };
    union Slot {
        Slot() {}  // NOLINT(modernize-use-equals-default): the owner makes a member
        ~Slot() {} // NOLINT(modernize-use-equals-default): the owner ends the member
        value_type one;
        Other other;
    };
    static_assert(std::is_standard_layout_v<value_type> && std::is_standard_layout_v<Other>,
                  "the key is read through either form");
    Slot m_slot;

    [[nodiscard]] bool holds_one() const { return !m_slot.other.none.is_none(); }

    // Takes what `from` holds, leaving it empty; this one is empty.
    void take(OneOrMany& from) noexcept {
        if (value_type* one = from.one()) {
            set_one(std::move(*one));
            from.clear();
        } else {
            m_slot.other.many = std::exchange(from.m_slot.other.many, nullptr);
        }
    }
};

template <class Key, class Value, OneEntry one_entry = OneEntry::InVector>
class FlatMap {
public:
    using value_type = std::pair<Key, Value>;
    using iterator = value_type*;
    using const_iterator = const value_type*;

    FlatMap() = default;
    FlatMap(std::initializer_list<value_type> entries) {
        for (const value_type& entry : entries) insert_or_assign(entry.first, entry.second);
    }

    [[nodiscard]] iterator begin() { return first(); }
    [[nodiscard]] iterator end() { return first() + size(); }
    [[nodiscard]] const_iterator begin() const { return const_cast<FlatMap*>(this)->first(); }
    [[nodiscard]] const_iterator end() const { return begin() + size(); }
    [[nodiscard]] std::size_t size() const {
        if (const Many* many = const_cast<FlatMap*>(this)->many_entries()) return many->size();
        if constexpr (in_place) return m_entries.one() ? 1 : 0;
        return 0;
    }
    [[nodiscard]] bool empty() const { return size() == 0; }
    void clear() {
        if constexpr (in_place) m_entries.clear();
        else m_entries = Many();
    }
    // Gives back the room kept for more entries, as a map read whole needs none.
    void shrink_to_fit() {
        Many* many = many_entries();
        if (!many) return;
        if (many->empty()) return clear();
        if (!in_place || many->size() > 1) return many->shrink_to_fit();
        if constexpr (in_place) m_entries.set_one(std::move(many->front()));
    }

    template <class Probe>
    [[nodiscard]] iterator lower_bound(const Probe& key) {
        return std::ranges::lower_bound(begin(), end(), key, std::less<>(), &value_type::first);
    }
    template <class Probe>
    [[nodiscard]] const_iterator lower_bound(const Probe& key) const {
        return std::ranges::lower_bound(begin(), end(), key, std::less<>(), &value_type::first);
    }
    template <class Probe>
    [[nodiscard]] iterator find(const Probe& key) {
        auto at = lower_bound(key);
        return at != end() && at->first == key ? at : end();
    }
    template <class Probe>
    [[nodiscard]] const_iterator find(const Probe& key) const {
        auto at = lower_bound(key);
        return at != end() && at->first == key ? at : end();
    }
    template <class Probe>
    [[nodiscard]] bool contains(const Probe& key) const {
        return find(key) != end();
    }
    template <class Probe>
    [[nodiscard]] std::size_t count(const Probe& key) const {
        return contains(key) ? 1 : 0;
    }

    // The value of `key`; std::out_of_range when it is missing.
    template <class Probe>
    [[nodiscard]] const Value& at(const Probe& key) const {
        auto found = find(key);
        if (found == end()) throw std::out_of_range("no such key in the map");
        return found->second;
    }

    // The entry of `key`, inserted with a default value when missing.
    template <class Probe>
    Value& operator[](const Probe& key) {
        auto at = lower_bound(key);
        if (at == end() || !(at->first == key)) at = insert_at(at, value_type(Key(key), Value()));
        return at->second;
    }

    // Inserts the entry unless the key is present; (where it is, whether it was inserted).
    template <class Probe, class Given>
    std::pair<iterator, bool> emplace(const Probe& key, Given&& value) {
        auto at = lower_bound(key);
        if (at != end() && at->first == key) return {at, false};
        return {insert_at(at, value_type(Key(key), Value(std::forward<Given>(value)))), true};
    }

    template <class Probe, class Given>
    std::pair<iterator, bool> insert_or_assign(const Probe& key, Given&& value) {
        auto at = lower_bound(key);
        if (at != end() && at->first == key) {
            at->second = std::forward<Given>(value);
            return {at, false};
        }
        return {insert_at(at, value_type(Key(key), Value(std::forward<Given>(value)))), true};
    }

    iterator erase(const_iterator at) {
        const auto position = at - begin();
        if (Many* many = many_entries()) return many->data() + (many->erase(many->begin() + position) - many->begin());
        clear();
        return end();
    }
    iterator erase(iterator at) { return erase(const_iterator(at)); }
    template <class Probe>
    std::size_t erase(const Probe& key) {
        auto at = find(key);
        if (at == end()) return 0;
        erase(at);
        return 1;
    }

    friend bool operator==(const FlatMap& a, const FlatMap& b) { return std::ranges::equal(a, b); }

private:
    static constexpr bool in_place = one_entry == OneEntry::InPlace;
    using Many = std::vector<value_type>;
    std::conditional_t<in_place, OneOrMany<Key, Value>, Many> m_entries;

    Many* many_entries() {
        if constexpr (in_place) return m_entries.many();
        else return &m_entries;
    }

    value_type* first() {
        if (Many* many = many_entries()) return many->data();
        if constexpr (in_place) return m_entries.one();
        return nullptr;
    }

    iterator insert_at(const_iterator at, value_type entry) {
        const auto position = at - begin();
        if constexpr (in_place) {
            if (!m_entries.one() && !m_entries.many()) return &m_entries.set_one(std::move(entry));
            if (value_type* one = m_entries.one()) {
                Many many;
                many.reserve(2);
                many.push_back(std::move(*one));
                m_entries.set_many(std::move(many));
            }
        }
        Many& many = *many_entries();
        return &*many.insert(many.begin() + position, std::move(entry));
    }
};

} // namespace ostrel
