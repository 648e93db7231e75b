#include <kuv/list/row_diff.hpp>

#include <algorithm>
#include <optional>
#include <array>
#include <bit>

namespace kuv {

namespace {

// An open-addressing map from identity to its index in one sequence. The
// diff runs on every key typed into a search, so the tables are kept per
// thread and emptied by a generation stamp instead of being allocated,
// faulted in and cleared each time.
class IdentityIndex {
public:
    // Two indexes may be in use at once; each names its own table.
    enum class Table : std::uint8_t { New, Old };

    IdentityIndex(Table table, std::size_t count) : m_table(tables()[static_cast<std::size_t>(table)]) {
        const std::size_t size = std::bit_ceil(count * 2 + 2);
        if (m_table.slots.size() < size || ++m_table.generation == 0) {
            m_table.slots.assign(std::max(size, m_table.slots.size()), Slot{});
            m_table.generation = 1;
        }
        m_mask = size - 1;
    }

    // False when the identity is already present.
    bool insert(std::uint64_t identity, std::size_t index) {
        for (std::size_t slot = spread(identity) & m_mask;; slot = (slot + 1) & m_mask) {
            Slot& entry = m_table.slots[slot];
            if (entry.generation != m_table.generation) {
                entry = {identity, index, m_table.generation};
                return true;
            }
            if (entry.identity == identity) return false;
        }
    }
    std::optional<std::size_t> find(std::uint64_t identity) const {
        for (std::size_t slot = spread(identity) & m_mask;; slot = (slot + 1) & m_mask) {
            const Slot& entry = m_table.slots[slot];
            if (entry.generation != m_table.generation) return std::nullopt;
            if (entry.identity == identity) return entry.index;
        }
    }

private:
    struct Slot {
        std::uint64_t identity = 0;
        std::size_t index = 0;
        std::uint64_t generation = 0;
    };
    struct Storage {
        std::vector<Slot> slots;
        std::uint64_t generation = 0;
    };
    static std::array<Storage, 2>& tables() {
        thread_local std::array<Storage, 2> storage;
        return storage;
    }
    static std::size_t spread(std::uint64_t identity) {
        identity ^= identity >> 33;
        identity *= 0xff51afd7ed558ccdull;
        return static_cast<std::size_t>(identity ^ (identity >> 33));
    }
    Storage& m_table;
    std::size_t m_mask = 0;
};

std::expected<std::vector<Splice>, Reload> append_splices(std::size_t m, std::span<const std::uint64_t> new_ids) {
    if (new_ids.size() - m > max_splices) return std::unexpected(Reload{});
    IdentityIndex seen(IdentityIndex::Table::New, new_ids.size());
    for (std::size_t k = 0; k < new_ids.size(); ++k)
        if (!seen.insert(new_ids[k], k)) return std::unexpected(Reload{});
    return std::vector<Splice>(new_ids.size() - m, Splice{SpliceKind::Insert, m, 0});
}

// Marks the entries of a longest strictly increasing subsequence (patience
// method with predecessors).
std::vector<bool> longest_increasing(const std::vector<std::size_t>& values, std::size_t& length) {
    std::vector<std::size_t> pile_tops;  // indices into values
    std::vector<std::size_t> predecessor(values.size(), SIZE_MAX);
    for (std::size_t i = 0; i < values.size(); ++i) {
        auto pile = std::ranges::lower_bound(pile_tops, values[i], {}, [&](std::size_t j) { return values[j]; });
        if (pile != pile_tops.begin()) predecessor[i] = *std::prev(pile);
        if (pile == pile_tops.end())
            pile_tops.push_back(i);
        else
            *pile = i;
    }
    std::vector<bool> kept(values.size(), false);
    length = pile_tops.size();
    for (std::size_t i = pile_tops.empty() ? SIZE_MAX : pile_tops.back(); i != SIZE_MAX; i = predecessor[i])
        kept[i] = true;
    return kept;
}

std::size_t position_or_end(const std::vector<std::size_t>& current, std::size_t value) {
    return static_cast<std::size_t>(std::ranges::find(current, value) - current.begin());
}

} // namespace

std::expected<std::vector<Splice>, Reload> diff_rows(std::span<const std::uint64_t> old_ids,
                                                     std::span<const std::uint64_t> new_ids) {
    const std::size_t m = old_ids.size();
    const std::size_t n = new_ids.size();
    if (std::ranges::equal(old_ids, new_ids)) return std::vector<Splice>{};
    if (m == 0 || n == 0) return std::unexpected(Reload{});
    if (m < n && std::ranges::equal(old_ids, new_ids.first(m))) return append_splices(m, new_ids);

    IdentityIndex new_index(IdentityIndex::Table::New, n);
    for (std::size_t k = 0; k < n; ++k)
        if (!new_index.insert(new_ids[k], k)) return std::unexpected(Reload{});

    std::vector<Splice> splices;
    std::vector<std::size_t> survivors;
    survivors.reserve(std::min(m, n));
    IdentityIndex seen(IdentityIndex::Table::Old, m);
    for (std::size_t i = m; i-- > 0;) {
        if (!seen.insert(old_ids[i], i)) return std::unexpected(Reload{});
        if (auto found = new_index.find(old_ids[i]))
            survivors.push_back(*found);
        else
            splices.push_back({SpliceKind::Delete, i, 0});
        // Every delete also takes a survivor out of the longest run, so the
        // work is at least this much: past the limit the answer is known.
        if (n + 2 * splices.size() > m + max_splices) return std::unexpected(Reload{});
    }
    std::ranges::reverse(survivors);

    std::size_t kept_length = 0;
    const std::vector<bool> kept = longest_increasing(survivors, kept_length);
    if (n + splices.size() - kept_length > max_splices) return std::unexpected(Reload{});

    std::vector<bool> stays(n, false);
    std::vector<bool> survives(n, false);
    for (std::size_t i = 0; i < survivors.size(); ++i) {
        survives[survivors[i]] = true;
        if (kept[i]) stays[survivors[i]] = true;
    }

    std::vector<std::size_t> current = survivors;
    for (std::size_t k = n; k-- > 0;) {
        if (stays[k]) continue;
        std::optional<std::size_t> from;
        if (survives[k]) {
            const std::size_t j = position_or_end(current, k);
            if (j == current.size()) return std::unexpected(Reload{});
            current.erase(current.begin() + static_cast<std::ptrdiff_t>(j));
            from = j;
        }
        const std::size_t t = position_or_end(current, k + 1);
        current.insert(current.begin() + static_cast<std::ptrdiff_t>(t), k);
        if (!from)
            splices.push_back({SpliceKind::Insert, t, 0});
        else if (*from != t)
            splices.push_back({SpliceKind::Move, *from, t});
    }
    return splices;
}

} // namespace kuv
