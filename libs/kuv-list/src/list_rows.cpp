/*
 * Turns a list's rows into the sequence it displays, with section headers and decorations among
 * them, and answers lookups between the two numberings. For a sectioned list, refresh() rebuilds
 * entries, row positions and headers from one walk, and lookups call it before they read those
 * vectors. A list without sections stores nothing: its lookups ask a PlainDisplay made on the spot
 * from the current row count, or answer none where only a section header could match. The registry
 * at the end finds a list's index by node without keeping it alive.
 */
#include "display_walk.hpp"
#include "list_state.hpp"
#include "plain_display.hpp"

#include <kuv/list/list_rows.hpp>

#include <algorithm>
#include <bit>
#include <unordered_map>

namespace kuv {

DecorationFlags DecorationFlags::of(const ListDriver& driver) {
    return {driver.leading_spacer.length > 0, static_cast<bool>(driver.header_builder),
            static_cast<bool>(driver.footer_builder), driver.trailing_spacer.length > 0};
}

// The multiplier is odd and the other steps are reversible, so two runs of one section never share
// an identity, and neither do two sections with the same run number. For run 0 the product is 0
// and only the section value is mixed.
std::uint64_t section_run_identity(std::uint64_t section, std::uint64_t run) {
    return std::rotl((run * 0x9E3779B97F4A7C15ull) ^ section, 29) ^ 0xD1B54A32D192ED03ull;
}

// Depends on the kind alone, so a footer keeps its identity while rows are added or removed above
// it.
std::uint64_t decoration_identity(DecorationKind kind) {
    return 0x5DA75C0FF5E70001ull + static_cast<std::uint64_t>(kind);
}

// Rotation and xor can both be undone, so different headers always get different pinned
// identities.
std::uint64_t pinned_header_identity(std::uint64_t header_identity) {
    return std::rotl(header_identity, 17) ^ 0x3C6EF372FE94F82Bull;
}

Display build_display(std::uint64_t rows, const SectionOf& section_of, DecorationFlags flags) {
    Display display;
    // Room for one header per four rows plus five more entries, 130 for 100 rows. It is only an
    // estimate; shorter sections make the vector grow.
    display.entries.reserve(rows + rows / 4 + 5);
    display.row_positions.reserve(rows);
    detail::walk_display(rows, static_cast<bool>(section_of), section_of, flags,
                         [&](const DisplayEntry& entry, std::uint64_t header_identity) {
                             // Both position lists take the size before the entry is pushed, which
                             // is the index the entry is about to get. Pushing first would shift
                             // every recorded position by one.
                             if (entry.kind == EntryKind::SectionHeader)
                                 display.headers.push_back({display.entries.size(), header_identity});
                             if (entry.kind == EntryKind::Row) display.row_positions.push_back(display.entries.size());
                             display.entries.push_back(entry);
                         });
    return display;
}

// Entries do not carry their header's identity, so the n-th header entry takes the n-th mark of
// display.headers. The display must therefore come from build_display unchanged, with marks and
// header entries in the same order and number.
std::vector<std::uint64_t> entry_identities(const Display& display, const RowKeyOf& row_key) {
    std::vector<std::uint64_t> identities;
    identities.reserve(display.entries.size());
    std::size_t header = 0;
    for (const DisplayEntry& entry : display.entries) {
        switch (entry.kind) {
        case EntryKind::Row: identities.push_back(row_key(entry.value)); break;
        case EntryKind::SectionHeader: identities.push_back(display.headers[header++].identity); break;
        default: identities.push_back(decoration_identity(static_cast<DecorationKind>(entry.sub_kind))); break;
        }
    }
    return identities;
}

// The registry holds a weak reference, so the index lives only as long as the caller or someone
// else keeps the returned pointer.
std::shared_ptr<ListRows> ListRows::attach(NodeId list, std::shared_ptr<ListDriver> driver) {
    auto rows = std::make_shared<ListRows>(std::move(driver));
    list_registry::insert(list, rows);
    return rows;
}

namespace {

// A list without sections keeps no index: its positions follow from its row count.
std::optional<detail::PlainDisplay> plain_display(const ListDriver& driver) {
    if (driver.sections) return std::nullopt;
    return detail::PlainDisplay(driver.row_count(), DecorationFlags::of(driver));
}

} // namespace

void ListRows::refresh() {
    if (!m_driver->sections) return;
    const std::uint64_t count = m_driver->row_count();
    // An equal count leaves the index as it is. A change that keeps the count, such as moving a
    // row to another section, is picked up only after the index has been marked dirty.
    if (!m_dirty && count == m_row_positions.borrow()->size()) return;
    SectionOf section_of;
    if (m_driver->sections) section_of = m_driver->sections->section_of;
    // Built completely before the vectors are borrowed for writing. All three are then replaced
    // from the same walk, so positions in one stay valid in the others.
    Display display = build_display(count, section_of, DecorationFlags::of(*m_driver));
    *m_entries.borrow() = std::move(display.entries);
    *m_row_positions.borrow() = std::move(display.row_positions);
    *m_headers.borrow() = std::move(display.headers);
    m_dirty = false;
}

std::optional<std::uint64_t> ListRows::display_position(std::uint64_t row) {
    if (const auto plain = plain_display(*m_driver)) return plain->display_position(row);
    refresh();
    auto positions = m_row_positions.borrow();
    if (row >= positions->size()) return std::nullopt;
    return (*positions)[row];
}

// With sections this scans the entries from the front, so finding a footer costs a pass over the
// whole display.
std::optional<std::uint64_t> ListRows::decoration_position(DecorationKind kind) {
    if (const auto plain = plain_display(*m_driver)) return plain->decoration_position(kind);
    refresh();
    auto entries = m_entries.borrow();
    for (std::size_t i = 0; i < entries->size(); ++i) {
        const DisplayEntry& entry = (*entries)[i];
        if (entry.kind == EntryKind::Decoration && entry.sub_kind == static_cast<std::uint8_t>(kind)) return i;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> ListRows::header_identity(std::uint64_t position) {
    if (!m_driver->sections) return std::nullopt;
    refresh();
    auto headers = m_headers.borrow();
    // Marks are in ascending position order. The search finds the first mark past the position,
    // and the one before it counts only if it stands exactly there.
    auto after = std::ranges::upper_bound(*headers, position, {}, &HeaderMark::position);
    if (after == headers->begin()) return std::nullopt;
    const HeaderMark& mark = *std::prev(after);
    if (mark.position != position) return std::nullopt;
    return mark.identity;
}

// A header position answers itself, since the search takes the last header at or before it.
// Decorations belong to no section and answer none, even a footer that follows the last section's
// rows.
std::optional<std::uint64_t> ListRows::header_above(std::uint64_t position) {
    if (!m_driver->sections) return std::nullopt;
    refresh();
    {
        auto entries = m_entries.borrow();
        if (position >= entries->size() || (*entries)[position].kind == EntryKind::Decoration) return std::nullopt;
    }
    auto headers = m_headers.borrow();
    auto after = std::ranges::upper_bound(*headers, position, {}, &HeaderMark::position);
    if (after == headers->begin()) return std::nullopt;
    return std::prev(after)->position;
}

std::uint64_t ListRows::len() {
    if (const auto plain = plain_display(*m_driver)) return plain->len();
    refresh();
    return m_entries.borrow()->size();
}

DisplayEntry ListRows::entry_at(std::uint64_t position) {
    if (const auto plain = plain_display(*m_driver)) return plain->entry_at(position);
    refresh();
    auto entries = m_entries.borrow();
    // Past the end a default entry comes back instead of a failure.
    if (position >= entries->size()) return {};
    return (*entries)[position];
}

std::uint64_t ListRows::rows_start() {
    if (const auto plain = plain_display(*m_driver)) return plain->rows_start();
    refresh();
    if (auto first = m_row_positions.borrow(); !first->empty()) return first->front();
    // Without rows, the start is where a first row would appear: before the footer or trailing
    // spacer, or at the end when there is neither.
    auto entries = m_entries.borrow();
    for (std::size_t i = 0; i < entries->size(); ++i) {
        const DisplayEntry& entry = (*entries)[i];
        const auto kind = static_cast<DecorationKind>(entry.sub_kind);
        if (entry.kind == EntryKind::Decoration &&
            (kind == DecorationKind::Footer || kind == DecorationKind::TrailingSpacer))
            return i;
    }
    return entries->size();
}

// Gives the first and last row position of the section around a row, and the offset that turns its
// display positions into row indexes. With headers at 1 and 4 and rows 0 to 3 at 2, 3, 5 and 6,
// position 2 gives 2 to 3 with offset 2, and position 5 gives 5 to 6 with offset 3.
std::optional<SectionRange> ListRows::section_range(std::uint64_t position) {
    if (const auto plain = plain_display(*m_driver)) return plain->section_range(position);
    // entry_at() also refreshes the index, so the vectors borrowed below are current. A row found
    // here means the position list is not empty, as front() and back() need.
    const DisplayEntry entry = entry_at(position);
    if (entry.kind != EntryKind::Row) return std::nullopt;
    auto positions = m_row_positions.borrow();
    auto headers = m_headers.borrow();
    const std::uint64_t offset = position - entry.value;
    if (headers->empty()) return SectionRange{positions->front(), positions->back(), offset};
    const auto above = static_cast<std::size_t>(
        std::ranges::upper_bound(*headers, position, {}, &HeaderMark::position) - headers->begin());
    if (above == 0) return std::nullopt;
    const std::uint64_t first = (*headers)[above - 1].position + 1;
    const std::uint64_t last = above < headers->size() ? (*headers)[above].position - 1 : positions->back();
    return SectionRange{first, last, offset};
}

// Counts rows strictly before the position. With rows at 2, 3, 5 and 6, both 4 and 5 answer 2, and
// a position past the end answers 4.
std::uint64_t ListRows::rows_before(std::uint64_t position) {
    if (const auto plain = plain_display(*m_driver)) return plain->rows_before(position);
    refresh();
    auto positions = m_row_positions.borrow();
    return static_cast<std::uint64_t>(std::ranges::lower_bound(*positions, position) - positions->begin());
}

namespace list_registry {

// Answers null both for a list that was never registered on this thread and for one whose index
// has since been destroyed.
std::shared_ptr<ListRows> get(NodeId list) {
    auto registry = detail::list_state().registry.borrow();
    auto found = registry->find(list);
    return found == registry->end() ? nullptr : found->second.lock();
}

void insert(NodeId list, const std::shared_ptr<ListRows>& rows) {
    auto registry = detail::list_state().registry.borrow();
    // Entries of destroyed indexes are dropped on each insert, which keeps the map from growing
    // with lists that are gone.
    std::erase_if(*registry, [](const auto& entry) { return entry.second.expired(); });
    (*registry)[list] = rows;
}

} // namespace list_registry

} // namespace kuv
