// The display index of a list: where sections, spacers, a header and a
// footer stand between and around the rows, the native list does not show
// rows one to one. The empty view is no entry: it stands beside the list,
// which then shows no rows at all. The index maps the native list's display
// positions to row indices and back, and gives every entry an identity that
// stays the same for the same thing across rebuilds.
#pragma once

#include <kuv/base/borrow_cell.hpp>
#include <kuv/list/list_driver.hpp>
#include <kuv/list/row_diff.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace kuv {

enum class EntryKind : std::uint8_t { SectionHeader = 0, Row = 1, Decoration = 2, PastEnd = 255 };

// Empty names the empty view's cell, which the display index never holds.
enum class DecorationKind : std::uint8_t { LeadingSpacer = 0, Header = 1, Empty = 2, Footer = 3, TrailingSpacer = 4 };

struct DisplayEntry {
    EntryKind kind = EntryKind::PastEnd;
    std::uint8_t sub_kind = 0;  // the decoration kind
    // A header's first row, a row's index; 0 for decorations.
    std::uint64_t value = 0;
    friend bool operator==(const DisplayEntry&, const DisplayEntry&) = default;
};

struct DecorationFlags {
    bool leading_spacer = false;
    bool header = false;
    bool footer = false;
    bool trailing_spacer = false;

    static DecorationFlags of(const ListDriver& driver);
    bool any() const { return leading_spacer || header || footer || trailing_spacer; }
};

struct HeaderMark {
    std::uint64_t position = 0;
    std::uint64_t identity = 0;
};

struct Display {
    std::vector<DisplayEntry> entries;
    std::vector<std::uint64_t> row_positions;
    std::vector<HeaderMark> headers;  // one per section header, by position
};

using SectionOf = std::function<std::uint64_t(std::uint64_t row)>;
using RowKeyOf = std::function<std::uint64_t(std::uint64_t row)>;

// An empty `section_of` builds an unsectioned display.
Display build_display(std::uint64_t rows, const SectionOf& section_of, DecorationFlags flags);

// A section id that comes again after another section gets a new identity
// for each run.
std::uint64_t section_run_identity(std::uint64_t section, std::uint64_t run);
std::uint64_t decoration_identity(DecorationKind kind);
// The identity of a copy of a section header shown apart from its row (the
// header pinned above the rows), so the copy gets a cell of its own.
std::uint64_t pinned_header_identity(std::uint64_t header_identity);

// The identity of every entry, in display order.
std::vector<std::uint64_t> entry_identities(const Display& display, const RowKeyOf& row_key);

struct SectionRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    // display position - offset = row index inside the section
    std::uint64_t offset = 0;
    friend bool operator==(const SectionRange&, const SectionRange&) = default;
};

// A list with sections keeps an index of its display, rebuilt when its rows
// change; one without answers from its row count, with no index to rebuild.
class ListRows final {
public:
    // Creates an index (dirty) and registers it under the node in the list
    // registry, replacing an earlier one.
    static std::shared_ptr<ListRows> attach(NodeId list, std::shared_ptr<ListDriver> driver);

    explicit ListRows(std::shared_ptr<ListDriver> driver) : m_driver(std::move(driver)) {}

    // Rebuilds when dirty or when the row count changed; every query starts with it.
    void refresh();
    void set_dirty() { m_dirty = true; }

    std::optional<std::uint64_t> display_position(std::uint64_t row);
    std::optional<std::uint64_t> decoration_position(DecorationKind kind);
    std::optional<std::uint64_t> header_identity(std::uint64_t position);
    // The position of the header of the section the entry at `position`
    // belongs to; none before the first header and for decorations.
    std::optional<std::uint64_t> header_above(std::uint64_t position);
    std::uint64_t len();
    DisplayEntry entry_at(std::uint64_t position);
    // Where rows start, or would appear when there are none.
    std::uint64_t rows_start();
    // Defined only for a row entry.
    std::optional<SectionRange> section_range(std::uint64_t position);
    // The number of rows whose display position is below the given one.
    std::uint64_t rows_before(std::uint64_t position);

    const ListDriver& driver() const { return *m_driver; }

private:
    std::shared_ptr<ListDriver> m_driver;
    BorrowCell<std::vector<DisplayEntry>> m_entries{{}, "kuv: list display entries already in use"};
    BorrowCell<std::vector<std::uint64_t>> m_row_positions{{}, "kuv: list row positions already in use"};
    BorrowCell<std::vector<HeaderMark>> m_headers{{}, "kuv: list section headers already in use"};
    bool m_dirty = true;
};

namespace list_registry {

// The node's display index while it lives.
std::shared_ptr<ListRows> get(NodeId list);
void insert(NodeId list, const std::shared_ptr<ListRows>& rows);

} // namespace list_registry

// The display position of the entry whose cell was built for `identity`
// (with `rows`, the list's display index, when it has one); none when the
// list shows no such entry now.
std::optional<std::uint64_t> entry_position(const ListDriver& driver, ListRows* rows, std::uint64_t identity);

// Row splices as a native list applies them: moved past the entries before
// the first row; none when the list reloads instead (it has sections,
// entries the splices do not describe). The driver already counts the rows
// after the splices.
std::optional<DisplaySplices> display_splices(const ListDriver& driver, ListRows* rows, RowSplices splices);

} // namespace kuv
