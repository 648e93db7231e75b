/*
 * Computes the display of a list without sections by arithmetic on three stretches: leading
 * decorations, rows, trailing decorations. The constructor packs the decorations that exist into
 * two small arrays, and each lookup adds or subtracts the stretch lengths. With a header, three
 * rows and a footer, the header is at 0, the rows at 1 to 3 and the footer at 4.
 */
#include "plain_display.hpp"

#include <algorithm>

namespace kuv::detail {

namespace {

DisplayEntry decoration_entry(DecorationKind kind) {
    return {EntryKind::Decoration, static_cast<std::uint8_t>(kind), 0};
}

} // namespace

PlainDisplay::PlainDisplay(std::uint64_t rows, DecorationFlags flags) : m_rows(rows) {
    if (flags.leading_spacer) m_leading[m_leading_count++] = DecorationKind::LeadingSpacer;
    if (flags.header) m_leading[m_leading_count++] = DecorationKind::Header;
    if (flags.footer) m_trailing[m_trailing_count++] = DecorationKind::Footer;
    if (flags.trailing_spacer) m_trailing[m_trailing_count++] = DecorationKind::TrailingSpacer;
}

DisplayEntry PlainDisplay::entry_at(std::uint64_t position) const {
    if (position < leading().size()) return decoration_entry(leading()[position]);
    // Each subtraction makes the position relative to the next stretch. In the example above, 4
    // becomes 3, then 0, the first trailing decoration.
    position -= leading().size();
    if (position < m_rows) return {EntryKind::Row, 0, position};
    position -= m_rows;
    if (position < trailing().size()) return decoration_entry(trailing()[position]);
    return {};
}

std::optional<std::uint64_t> PlainDisplay::display_position(std::uint64_t row) const {
    if (row >= m_rows) return std::nullopt;
    return leading().size() + row;
}

std::optional<std::uint64_t> PlainDisplay::decoration_position(DecorationKind kind) const {
    if (const auto found = std::ranges::find(leading(), kind); found != leading().end())
        return static_cast<std::uint64_t>(found - leading().begin());
    if (const auto found = std::ranges::find(trailing(), kind); found != trailing().end())
        return leading().size() + m_rows + static_cast<std::uint64_t>(found - trailing().begin());
    return std::nullopt;
}

std::optional<SectionRange> PlainDisplay::section_range(std::uint64_t position) const {
    if (entry_at(position).kind != EntryKind::Row) return std::nullopt;
    // The row check above guarantees at least one row, so the subtraction cannot wrap.
    return SectionRange{rows_start(), rows_start() + m_rows - 1, rows_start()};
}

std::uint64_t PlainDisplay::rows_before(std::uint64_t position) const {
    // Positions among the leading decorations count as 0, since subtracting there would wrap;
    // positions past the rows are capped at the row count.
    return std::min(m_rows, position > rows_start() ? position - rows_start() : 0);
}

} // namespace kuv::detail
