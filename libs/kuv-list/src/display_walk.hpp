// The walk over a list's display entries in order, shared by the display
// builder and the identities of a row set, which needs no display and calls
// no std::function per row.
#pragma once

#include <kuv/list/list_rows.hpp>

#include <cstdint>
#include <unordered_map>

namespace kuv::detail {

// Hands each entry to `visit(entry, header_identity)`; the identity is that
// of a section header and 0 for other entries. `section_of(row)` is asked
// only when `sectioned`.
template <class SectionOfRow, class Visit>
void walk_display(std::uint64_t rows, bool sectioned, SectionOfRow&& section_of, DecorationFlags flags, Visit&& visit) {
    auto decorate = [&](DecorationKind kind) {
        visit(DisplayEntry{EntryKind::Decoration, static_cast<std::uint8_t>(kind), 0}, 0);
    };
    if (flags.leading_spacer) decorate(DecorationKind::LeadingSpacer);
    if (flags.header) decorate(DecorationKind::Header);
    std::unordered_map<std::uint64_t, std::uint64_t> runs;
    std::uint64_t previous = 0;
    for (std::uint64_t row = 0; row < rows; ++row) {
        if (sectioned) {
            const std::uint64_t section = section_of(row);
            if (row == 0 || section != previous) {
                const std::uint64_t run = runs[section]++;
                visit(DisplayEntry{EntryKind::SectionHeader, 0, row}, section_run_identity(section, run));
            }
            previous = section;
        }
        visit(DisplayEntry{EntryKind::Row, 0, row}, 0);
    }
    if (flags.footer) decorate(DecorationKind::Footer);
    if (flags.trailing_spacer) decorate(DecorationKind::TrailingSpacer);
}

} // namespace kuv::detail
