// The display of a list without sections: its decorations stand before and
// after the rows, so every position follows from the row count alone and a
// change of rows rebuilds nothing.
#pragma once

#include <kuv/list/list_rows.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace kuv::detail {

class PlainDisplay {
public:
    PlainDisplay(std::uint64_t rows, DecorationFlags flags);

    std::uint64_t len() const { return leading().size() + m_rows + trailing().size(); }
    DisplayEntry entry_at(std::uint64_t position) const;
    std::optional<std::uint64_t> display_position(std::uint64_t row) const;
    std::optional<std::uint64_t> decoration_position(DecorationKind kind) const;
    // Where rows start, or would appear when there are none.
    std::uint64_t rows_start() const { return leading().size(); }
    std::optional<SectionRange> section_range(std::uint64_t position) const;
    std::uint64_t rows_before(std::uint64_t position) const;

private:
    // Asked per bound row: the decorations are kept without allocating.
    std::span<const DecorationKind> leading() const { return std::span(m_leading).first(m_leading_count); }
    std::span<const DecorationKind> trailing() const { return std::span(m_trailing).first(m_trailing_count); }

    std::uint64_t m_rows;
    std::array<DecorationKind, 2> m_leading{};  // spacer, header
    std::array<DecorationKind, 2> m_trailing{};  // footer, spacer
    std::size_t m_leading_count = 0;
    std::size_t m_trailing_count = 0;
};

} // namespace kuv::detail
