/*
 * Translates between display positions, row indices and entry identities. Looking up an identity
 * walks the positions from the top until entry_key gives a match, so its cost grows with the list.
 * Without a display index, positions and row indices are the same numbers.
 */
#include "list_private.hpp"

#include <kuv/base/panic.hpp>

#include <algorithm>
#include <fmt/format.h>

namespace kuv::detail {

std::optional<std::uint64_t> row_at(ListRows& rows, std::uint64_t position) {
    const DisplayEntry entry = rows.entry_at(position);
    if (entry.kind != EntryKind::Row) return std::nullopt;
    return entry.value;
}

std::uint64_t entry_key(const ListDriver& driver, ListRows* rows, std::uint64_t position) {
    if (rows) {
        const DisplayEntry entry = rows->entry_at(position);
        switch (entry.kind) {
        case EntryKind::Row: return driver.row_key(entry.value);
        // The argument of value_or is evaluated first, so row_key runs even when the header has an
        // identity.
        case EntryKind::SectionHeader: return rows->header_identity(position).value_or(driver.row_key(entry.value));
        case EntryKind::Decoration: return decoration_identity(static_cast<DecorationKind>(entry.sub_kind));
        case EntryKind::PastEnd: break;
        }
    }
    // A position past the end also lands here and is passed on as a row index.
    return driver.row_key(position);
}

} // namespace kuv::detail

namespace kuv {

std::optional<std::uint64_t> entry_position(const ListDriver& driver, ListRows* rows, std::uint64_t identity) {
    const std::uint64_t count = rows ? rows->len() : driver.row_count();
    for (std::uint64_t position = 0; position < count; ++position) {
        if (detail::entry_key(driver, rows, position) == identity) return position;
    }
    return std::nullopt;
}

std::optional<DisplaySplices> display_splices(const ListDriver& driver, ListRows* rows, RowSplices splices) {
    if (!rows) return DisplaySplices{std::move(splices.splices)};
    // A row change can add or remove headers, which one fixed offset cannot express.
    if (driver.sections) return std::nullopt;
    const std::uint64_t offset = rows->rows_start();
    for (Splice& splice : splices.splices) {
        splice.first += offset;
        // With offset 2, a move from 0 to 3 becomes 2 to 5; other kinds keep their second value.
        if (splice.kind == SpliceKind::Move) splice.second += offset;
    }
    return DisplaySplices{std::move(splices.splices)};
}

} // namespace kuv

namespace kuv::detail {

std::uint64_t clamp_into_section(std::uint64_t position, const SectionRange& range) {
    // std::clamp is undefined when its bounds are reversed.
    if (range.first > range.last)
        throw Panic(fmt::format("min > max. min = {}, max = {}", range.first, range.last));
    return std::clamp(position, range.first, range.last);
}

} // namespace kuv::detail
