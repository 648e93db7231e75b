#pragma once

#include <kuv/base/panic.hpp>
#include <kuv/core/tree_types.hpp>
#include <kuv/list/list_ops.hpp>

namespace kuv::detail {

// Native configuration entries exist only while the driver has what they
// call; a call that finds it gone is a programming error.
template <class Callback>
const Callback& required(const Callback& callback) {
    if (!callback) throw Panic("kuv: driver entry called without its callback");
    return callback;
}

template <class Pair>
const Pair& required(const std::optional<Pair>& pair) {
    if (!pair) throw Panic("kuv: driver entry called without its callback");
    return *pair;
}

std::shared_ptr<const list::ReorderHook> reorder_hook_of(NodeId list);

// The row index at a display position: none for headers, decorations and
// positions past the end.
std::optional<std::uint64_t> row_at(ListRows& rows, std::uint64_t position);

// The identity of the entry at a display position; without an index (or
// past its end) the position is taken as a row index.
std::uint64_t entry_key(const ListDriver& driver, ListRows* rows, std::uint64_t position);

// Panics for an inverted range, which a display index never produces.
std::uint64_t clamp_into_section(std::uint64_t position, const SectionRange& range);

// What a list's native configuration entries hold.
struct ListSource {
    NodeId list;
    std::shared_ptr<ListDriver> driver;
    std::shared_ptr<ListRows> rows;  // when the list has a display index
};

// Builds or rebinds the cell the native list shows at a display position,
// then measures it; `sized` hands the measured size back to the tree.
void build_list_cell(const ListSource& source, std::uint64_t position, NativeHandle cell, bool sized);
// Builds the section header at a display position into a cell apart from
// its row, under the header's pinned identity (returned); the copy's element
// identifiers stay parked.
std::uint64_t build_pinned_header(const ListSource& source, std::uint64_t header_position, NativeHandle cell);
// Builds the empty view into a cell beside the list's rows, under the empty
// view's identity (returned).
std::uint64_t build_empty_view(const ListSource& source, NativeHandle cell);

// What the native list last reported as visible, shared by its report entries.
// The report's form travels as the event's first word.
enum class VisibleReport : std::uint8_t { SingleRow = 0, Range = 1, NothingYet = 2 };

struct VisibleRange {
    VisibleReport mode = VisibleReport::NothingYet;
    double real = 0;
    std::uint64_t start = 0, end = 0, count = 0;
};

void report_anchor(const ListSource& source, VisibleRange& state, std::uint64_t position, double real);
void report_visible_range(const ListSource& source, VisibleRange& state, std::uint64_t first, std::uint64_t last,
                          double real);
void request_refresh(NodeId list, VisibleRange& state);

} // namespace kuv::detail
