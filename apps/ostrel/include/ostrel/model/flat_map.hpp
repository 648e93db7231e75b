// A map kept as sorted entries in one run: what a document's fields and
// registers hold, without a tree node per entry. With OneEntry::InPlace a
// map of one entry (nearly every register) keeps it in place, and more live
// in a vector behind one pointer, so the map takes little more than its one
// entry; otherwise the entries live in a vector. It offers the part of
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
#include <type_traits>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

namespace ostrel {

enum class OneEntry : std::uint8_t { InVector, InPlace };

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
        if constexpr (in_place) return m_entries.index() == 1 ? 1 : 0;
        return 0;
    }
    [[nodiscard]] bool empty() const { return size() == 0; }
    void clear() { m_entries = Entries(); }
    // Gives back the room kept for more entries, as a map read whole needs none.
    void shrink_to_fit() {
        Many* many = many_entries();
        if (!many) return;
        if (many->empty()) return clear();
        if (!in_place || many->size() > 1) return many->shrink_to_fit();
        if constexpr (in_place) {
            value_type one = std::move(many->front());
            m_entries.template emplace<value_type>(std::move(one));
        }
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

    // A vector behind one pointer, copied with its entries.
    struct ManyBox {
        std::unique_ptr<Many> held = std::make_unique<Many>();
        ManyBox() = default;
        ManyBox(const ManyBox& other) : held(std::make_unique<Many>(*other.held)) {}
        ManyBox(ManyBox&&) noexcept = default;
        ManyBox& operator=(const ManyBox& other) {
            if (this != &other) *held = *other.held;
            return *this;
        }
        ManyBox& operator=(ManyBox&&) noexcept = default;
        ~ManyBox() = default;
    };
    // No entry, the one entry in place, or any number behind a pointer (when
    // one entry is kept in place); otherwise any number in a vector.
    using Entries = std::conditional_t<in_place, std::variant<std::monostate, value_type, ManyBox>, Many>;
    Entries m_entries;

    Many* many_entries() {
        if constexpr (in_place) {
            auto* box = std::get_if<ManyBox>(&m_entries);
            return box ? box->held.get() : nullptr;
        } else {
            return &m_entries;
        }
    }

    value_type* first() {
        if (Many* many = many_entries()) return many->data();
        if constexpr (in_place) return std::get_if<value_type>(&m_entries);
        return nullptr;
    }

    iterator insert_at(const_iterator at, value_type entry) {
        const auto position = at - begin();
        if constexpr (in_place) {
            if (std::holds_alternative<std::monostate>(m_entries))
                return &m_entries.template emplace<value_type>(std::move(entry));
            if (auto* one = std::get_if<value_type>(&m_entries)) {
                ManyBox box;
                box.held->reserve(2);
                box.held->push_back(std::move(*one));
                m_entries = std::move(box);
            }
        }
        Many& many = *many_entries();
        return &*many.insert(many.begin() + position, std::move(entry));
    }
};

} // namespace ostrel
