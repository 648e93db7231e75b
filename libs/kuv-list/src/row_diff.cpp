#include <kuv/list/row_diff.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>

namespace kuv {

namespace {

// An open-addressing map from identity to its index in one sequence. The
// diff runs on every key typed into a search, so the tables are kept per
// thread and emptied by a generation stamp instead of being allocated,
// faulted in and cleared each time; each diff uses only as much of a table
// as its rows need.
class IdentityIndex {
public:
    // Two indexes may be in use at once; each names its own table.
    enum class Table : std::uint8_t { New, Old };

    IdentityIndex(Table table, std::size_t count) : m_table(tables()[static_cast<std::size_t>(table)]) {
        // At most two thirds full.
        const std::size_t size = std::bit_ceil(count + count / 2 + 1);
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
                entry = {identity, static_cast<std::uint32_t>(index), m_table.generation};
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
    // Sequences longer than 2^32 entries are not lists anyone shows.
    struct Slot {
        std::uint64_t identity = 0;
        std::uint32_t index = 0;
        std::uint32_t generation = 0;
    };
    struct Storage {
        std::vector<Slot> slots;
        std::uint32_t generation = 0;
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

// Counts of present entries over fixed places, with prefix sums in O(log n).
class PresenceCounts {
public:
    // Builds the counts in one pass, `present(place)` telling which places
    // start with an entry.
    template <class Present>
    void reset(std::size_t places, Present&& present) {
        m_tree.assign(places + 1, 0);
        for (std::size_t i = 1; i <= places; ++i) {
            if (present(i - 1)) ++m_tree[i];
            const std::size_t parent = i + (i & (~i + 1));
            if (parent <= places) m_tree[parent] += m_tree[i];
        }
    }
    void add(std::size_t place, int change) {
        for (std::size_t i = place + 1; i < m_tree.size(); i += i & (~i + 1)) m_tree[i] += change;
    }
    // Present entries at places before `place`.
    std::size_t before(std::size_t place) const {
        int sum = 0;
        for (std::size_t i = place; i > 0; i -= i & (~i + 1)) sum += m_tree[i];
        return static_cast<std::size_t>(sum);
    }

private:
    std::vector<int> m_tree;
};

// The diff's working lists, kept per thread for their capacity.
struct Scratch {
    std::vector<std::size_t> survivors;  // new index of each surviving old entry, in old order
    std::vector<std::size_t> pile_tops;
    std::vector<std::size_t> predecessor;
    std::vector<std::uint8_t> kept;      // per survivor: in the longest increasing run
    std::vector<std::uint8_t> role;      // per new index: Role
    std::vector<std::size_t> place;        // per new index: its place once moved or inserted
    std::vector<std::size_t> start_place;  // per new index of a survivor: its place before it moves
    std::vector<std::uint8_t> starts_present;  // per place: a survivor starts there
    PresenceCounts present;

    static Scratch& of_thread() {
        thread_local Scratch scratch;
        return scratch;
    }
};

enum Role : std::uint8_t { Inserted = 0, Survives = 1, Stays = 2 };

std::expected<std::vector<Splice>, Reload> append_splices(std::size_t m, std::span<const std::uint64_t> new_ids) {
    if (new_ids.size() - m > max_splices) return std::unexpected(Reload{});
    IdentityIndex seen(IdentityIndex::Table::New, new_ids.size());
    for (std::size_t k = 0; k < new_ids.size(); ++k)
        if (!seen.insert(new_ids[k], k)) return std::unexpected(Reload{});
    return std::vector<Splice>(new_ids.size() - m, Splice{SpliceKind::Insert, m, 0});
}

// Marks in `kept` the entries of a longest strictly increasing subsequence of
// the survivors (patience method with predecessors); answers its length.
std::size_t mark_longest_increasing(Scratch& scratch) {
    const std::vector<std::size_t>& values = scratch.survivors;
    scratch.pile_tops.clear();
    scratch.predecessor.assign(values.size(), SIZE_MAX);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Rows mostly keep their order: most values extend the longest run.
        auto pile = !scratch.pile_tops.empty() && values[scratch.pile_tops.back()] < values[i]
                        ? scratch.pile_tops.end()
                        : std::ranges::lower_bound(scratch.pile_tops, values[i], {},
                                                   [&](std::size_t j) { return values[j]; });
        if (pile != scratch.pile_tops.begin()) scratch.predecessor[i] = *std::prev(pile);
        if (pile == scratch.pile_tops.end())
            scratch.pile_tops.push_back(i);
        else
            *pile = i;
    }
    scratch.kept.assign(values.size(), 0);
    for (std::size_t i = scratch.pile_tops.empty() ? SIZE_MAX : scratch.pile_tops.back(); i != SIZE_MAX;
         i = scratch.predecessor[i])
        scratch.kept[i] = 1;
    return scratch.pile_tops.size();
}

// Orders every place an entry can take while the splices run: each surviving
// old entry where it starts, and each moved or inserted entry k right before
// the first staying entry after it (entries of one run in ascending order),
// or at the end. Since entries are placed from the last to the first, each
// lands right before entry k + 1, and its position is the count of present
// entries at earlier places.
void lay_out_places(Scratch& scratch, std::size_t n) {
    std::size_t next_place = 0;
    std::size_t next_unplaced = 0;  // the first new index not yet given a place
    const auto place_moved_before = [&](std::size_t limit) {
        for (; next_unplaced < limit; ++next_unplaced)
            if (scratch.role[next_unplaced] != Stays) scratch.place[next_unplaced] = next_place++;
    };
    for (std::size_t value : scratch.survivors) {
        if (scratch.role[value] == Stays) {
            place_moved_before(value);
            next_unplaced = value + 1;
        }
        scratch.start_place[value] = next_place++;
    }
    place_moved_before(n);
    scratch.starts_present.assign(next_place, 0);
    for (std::size_t value : scratch.survivors) scratch.starts_present[scratch.start_place[value]] = 1;
    scratch.present.reset(next_place, [&](std::size_t place) { return scratch.starts_present[place] != 0; });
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

    Scratch& scratch = Scratch::of_thread();
    std::vector<Splice> splices;
    scratch.survivors.clear();
    IdentityIndex seen(IdentityIndex::Table::Old, m);
    for (std::size_t i = m; i-- > 0;) {
        if (!seen.insert(old_ids[i], i)) return std::unexpected(Reload{});
        if (auto found = new_index.find(old_ids[i]))
            scratch.survivors.push_back(*found);
        else
            splices.push_back({SpliceKind::Delete, i, 0});
        // Every delete also takes a survivor out of the longest run, so the
        // work is at least this much: past the limit the answer is known.
        if (n + 2 * splices.size() > m + max_splices) return std::unexpected(Reload{});
    }
    std::ranges::reverse(scratch.survivors);

    const std::size_t kept_length = mark_longest_increasing(scratch);
    if (n + splices.size() - kept_length > max_splices) return std::unexpected(Reload{});

    scratch.role.assign(n, Inserted);
    scratch.place.resize(n);
    scratch.start_place.resize(n);
    for (std::size_t i = 0; i < scratch.survivors.size(); ++i)
        scratch.role[scratch.survivors[i]] = scratch.kept[i] ? Stays : Survives;
    lay_out_places(scratch, n);
    for (std::size_t k = n; k-- > 0;) {
        if (scratch.role[k] == Stays) continue;
        std::optional<std::size_t> from;
        if (scratch.role[k] == Survives) {
            from = scratch.present.before(scratch.start_place[k]);
            scratch.present.add(scratch.start_place[k], -1);
        }
        const std::size_t to = scratch.present.before(scratch.place[k]);
        scratch.present.add(scratch.place[k], 1);
        if (!from)
            splices.push_back({SpliceKind::Insert, to, 0});
        else if (*from != to)
            splices.push_back({SpliceKind::Move, *from, to});
    }
    return splices;
}

} // namespace kuv
