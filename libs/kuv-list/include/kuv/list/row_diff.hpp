// The row diff: the short list of single-entry splices that turns the old
// display sequence of a list into the new one, or the answer to reload when
// that is unsafe or too long.
//
// The diff runs on every key typed into a search, so its identity tables are
// open-addressing tables kept per thread and emptied by a generation stamp
// rather than allocated each time. It stops walking the old sequence as soon
// as n + 2 x deletes exceeds m + 512: every delete also removes a survivor
// from the longest kept run, so the work bound is already exceeded and the
// answer is the same reload.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

namespace kuv {

enum class SpliceKind : std::uint8_t { Insert = 0, Delete = 1, Move = 2 };

// Positions are those of the sequence at the moment the splice is applied;
// a move's target counts after the removal.
struct Splice {
    SpliceKind kind = SpliceKind::Insert;
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    friend bool operator==(const Splice&, const Splice&) = default;
};

// A list's splices come in two counts, and the type says which. Display
// splices count every entry the native list shows (rows, section headers,
// the empty view and spacers); that is what the native list applies. Row
// splices count rows alone, as a row source tells a change; the tree moves
// them past the entries before the first row, or reloads where they cannot
// describe its display.
struct DisplaySplices {
    std::vector<Splice> splices;
    friend bool operator==(const DisplaySplices&, const DisplaySplices&) = default;
};
struct RowSplices {
    std::vector<Splice> splices;
    friend bool operator==(const RowSplices&, const RowSplices&) = default;
};

struct Reload {
    friend bool operator==(Reload, Reload) = default;
};

// Splices and appended entries past this count reload instead.
inline constexpr std::size_t max_splices = 512;

std::expected<std::vector<Splice>, Reload> diff_rows(std::span<const std::uint64_t> old_ids,
                                                     std::span<const std::uint64_t> new_ids);

} // namespace kuv
