// The change of a live query's ordered key list: nothing, a few edits (all
// removals, at most one move, then insertions) that turn the old list into
// the new one, or a reload when one move cannot describe the reordering.
#pragma once

#include <kuv/model/key.hpp>

#include <variant>
#include <vector>

namespace kuv::persistence {

struct KeyChange {
    enum class Kind : std::uint8_t { Insert = 0, Remove = 1, Move = 2 };
    Kind kind = Kind::Insert;
    std::size_t index = 0; // Insert, Remove; Move: from
    std::size_t to = 0;    // Move only
    model::KeyHandle key = 0;
    friend bool operator==(const KeyChange&, const KeyChange&) = default;
};

struct KeyDiff {
    enum class Kind : std::uint8_t { Unchanged, Reload, Changes };
    Kind kind = Kind::Unchanged;
    std::vector<KeyChange> changes;
    friend bool operator==(const KeyDiff&, const KeyDiff&) = default;
};

// Replaces `cached` with `fresh` unless they are equal, and describes the change.
KeyDiff diff_keys(std::vector<model::KeyHandle>& cached, std::vector<model::KeyHandle> fresh);

} // namespace kuv::persistence
