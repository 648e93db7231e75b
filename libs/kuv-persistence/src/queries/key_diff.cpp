/*
 * Works out the steps that turn a cached key list into a fresh one: removals, at most one move,
 * then insertions. Each index refers to the list as it stands after the steps before it, so they
 * must be applied in order. Anything that needs more than one move is answered with a reload. Keys
 * are expected to be unique within a list.
 */
#include <kuv/persistence/queries/key_diff.hpp>

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace kuv::persistence {

namespace {

using Keys = std::vector<model::KeyHandle>;

std::size_t position_of(const Keys& keys, model::KeyHandle key) {
    return static_cast<std::size_t>(std::ranges::find(keys, key) - keys.begin());
}

// Moves the key to its place in `target`; the move when that makes the lists equal.
std::optional<KeyChange> try_move(Keys& working, const Keys& target, model::KeyHandle key) {
    const std::size_t from = position_of(working, key);
    const std::size_t to = position_of(target, key);
    Keys copy = working;
    copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(from));
    copy.insert(copy.begin() + static_cast<std::ptrdiff_t>(to), key);
    if (copy != target) return std::nullopt;
    working = std::move(copy);
    return KeyChange{KeyChange::Kind::Move, from, to, key};
}

} // namespace

KeyDiff diff_keys(Keys& cached, Keys fresh) {
    if (cached == fresh) return {};
    // The cache takes the fresh list at once, so it is up to date even when the answer is a
    // reload.
    const Keys old = std::exchange(cached, std::move(fresh));
    const Keys& now = cached;
    const std::unordered_set<model::KeyHandle> old_set(old.begin(), old.end());
    const std::unordered_set<model::KeyHandle> new_set(now.begin(), now.end());
    const KeyDiff reload{KeyDiff::Kind::Reload, {}};

    KeyDiff diff{KeyDiff::Kind::Changes, {}};
    // Going from the back keeps the lower indexes valid while rows are removed.
    for (std::size_t i = old.size(); i-- > 0;) {
        if (!new_set.contains(old[i])) diff.changes.push_back({KeyChange::Kind::Remove, i, 0, old[i]});
    }
    Keys working;
    for (auto key : old) if (new_set.contains(key)) working.push_back(key);
    Keys new_survivors;
    for (auto key : now) if (old_set.contains(key)) new_survivors.push_back(key);

    if (working != new_survivors) {
        // [1,2,3] to [3,1,2] first differs at 1 and 3. Moving 1 to index 1 gives [2,1,3], which
        // fails; moving 3 from 2 to 0 fits.
        const auto [a, b] = std::ranges::mismatch(working, new_survivors);
        auto move = try_move(working, new_survivors, *a);
        if (!move) move = try_move(working, new_survivors, *b);
        if (!move) return reload;
        diff.changes.push_back(*move);
    }
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (old_set.contains(now[i])) continue;
        if (i > working.size()) return reload;
        diff.changes.push_back({KeyChange::Kind::Insert, i, 0, now[i]});
        working.insert(working.begin() + static_cast<std::ptrdiff_t>(i), now[i]);
    }
    if (working != now) return reload;
    return diff;
}

} // namespace kuv::persistence
