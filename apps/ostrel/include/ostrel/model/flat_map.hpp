// A map kept as one sorted vector: what a document's fields and registers
// hold, most of them one entry, without a tree node per entry. It offers the
// part of std::map the model uses, with lookups by any type the key compares
// with (a std::string_view for a std::string key).
//
//   FlatMap<std::string, int> counts{{"a", 1}};
//   counts["b"] = 2;                  // inserted in key order
//   if (auto found = counts.find("a"); found != counts.end()) ...
//
// Unlike std::map, an insertion moves the entries after it: an iterator or
// reference taken before an insertion must not be used after it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

namespace ostrel {

template <class Key, class Value>
class FlatMap {
public:
    using value_type = std::pair<Key, Value>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    FlatMap() = default;
    FlatMap(std::initializer_list<value_type> entries) {
        for (const value_type& entry : entries) insert_or_assign(entry.first, entry.second);
    }

    [[nodiscard]] iterator begin() { return m_entries.begin(); }
    [[nodiscard]] iterator end() { return m_entries.end(); }
    [[nodiscard]] const_iterator begin() const { return m_entries.begin(); }
    [[nodiscard]] const_iterator end() const { return m_entries.end(); }
    [[nodiscard]] std::size_t size() const { return m_entries.size(); }
    [[nodiscard]] bool empty() const { return m_entries.empty(); }
    void clear() { m_entries.clear(); }
    // Gives back the room kept for more entries, as a map read whole needs none.
    void shrink_to_fit() { m_entries.shrink_to_fit(); }

    template <class Probe>
    [[nodiscard]] iterator lower_bound(const Probe& key) {
        return std::ranges::lower_bound(m_entries, key, std::less<>(), &value_type::first);
    }
    template <class Probe>
    [[nodiscard]] const_iterator lower_bound(const Probe& key) const {
        return std::ranges::lower_bound(m_entries, key, std::less<>(), &value_type::first);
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
        if (at == end() || !(at->first == key)) at = m_entries.emplace(at, Key(key), Value());
        return at->second;
    }

    // Inserts the entry unless the key is present; (where it is, whether it was inserted).
    template <class Probe, class Given>
    std::pair<iterator, bool> emplace(const Probe& key, Given&& value) {
        auto at = lower_bound(key);
        if (at != end() && at->first == key) return {at, false};
        return {m_entries.emplace(at, Key(key), Value(std::forward<Given>(value))), true};
    }

    template <class Probe, class Given>
    std::pair<iterator, bool> insert_or_assign(const Probe& key, Given&& value) {
        auto at = lower_bound(key);
        if (at != end() && at->first == key) {
            at->second = std::forward<Given>(value);
            return {at, false};
        }
        return {m_entries.emplace(at, Key(key), Value(std::forward<Given>(value))), true};
    }

    iterator erase(const_iterator at) { return m_entries.erase(at); }
    template <class Probe>
    std::size_t erase(const Probe& key) {
        auto at = find(key);
        if (at == end()) return 0;
        m_entries.erase(at);
        return 1;
    }

    friend bool operator==(const FlatMap&, const FlatMap&) = default;

private:
    std::vector<value_type> m_entries;
};

} // namespace ostrel
