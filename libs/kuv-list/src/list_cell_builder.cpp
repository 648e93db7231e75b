#include "list_private.hpp"

#include <kuv/list/native_list.hpp>
#include <kuv/list/tree_ops.hpp>
#include <kuv/reactive/effect.hpp>

namespace kuv::detail {

namespace {

struct CellEntry {
    CellKind kind = CellKind::Row;
    std::uint64_t value = 0;  // row index, first row of a section, 0 for decorations
};

CellEntry classify(ListRows* rows, std::uint64_t position) {
    if (!rows) return {CellKind::Row, position};
    const DisplayEntry entry = rows->entry_at(position);
    switch (entry.kind) {
    case EntryKind::Row: return {CellKind::Row, entry.value};
    case EntryKind::SectionHeader: return {CellKind::SectionHeader, entry.value};
    case EntryKind::Decoration: return {static_cast<CellKind>(entry.sub_kind), 0};
    case EntryKind::PastEnd: break;
    }
    return {CellKind::Row, position};
}

// Spacers and decorations without a builder get an owner and a shared rebind
// that does nothing, so a cell that holds them is recognised as showing
// content when it is shown again.
CellContent empty_content() {
    static const auto no_rebind = std::make_shared<const CellRebind>([](std::uint64_t) {});
    return {create_owner(), no_rebind};
}

CellContent build_content(const ListDriver& driver, CellEntry entry, NodeId cell) {
    auto decoration = [&](const std::function<CellContent(NodeId)>& builder) {
        return builder ? builder(cell) : empty_content();
    };
    switch (entry.kind) {
    case CellKind::Row: return required(driver.row_builder)(entry.value, cell);
    case CellKind::SectionHeader:
        if (driver.sections && driver.sections->header_builder) return driver.sections->header_builder(entry.value, cell);
        return required(driver.row_builder)(entry.value, cell);
    case CellKind::Header: return decoration(driver.header_builder);
    case CellKind::Empty: return decoration(driver.empty_builder);
    case CellKind::Footer: return decoration(driver.footer_builder);
    default: return empty_content();
    }
}

void build_cell_as(const ListSource& source, CellEntry entry, std::uint64_t identity, NativeHandle cell, bool sized) {
    const ListDriver& driver = *source.driver;
    CellRequest request = tree::list_cell(source.list, std::move(cell), entry.kind, identity, entry.value);
    switch (request.answer) {
    case CellRequest::Answer::Stop: return;
    case CellRequest::Answer::Rebind:
        // Decorations show the same thing wherever they stand.
        if ((entry.kind == CellKind::Row || entry.kind == CellKind::SectionHeader) && request.rebind)
            (*request.rebind)(entry.value);
        request.rebind.reset();
        break;
    case CellRequest::Answer::Build:
        tree::list_bind_cell(source.list, identity, request.cell, build_content(driver, entry, request.cell),
                             entry.kind, entry.value);
        break;
    }
    // New or rebound content renders before it is measured.
    drain_effects();
    tree::list_refresh_row(source.list, identity, sized);
}

} // namespace

void build_list_cell(const ListSource& source, std::uint64_t position, NativeHandle cell, bool sized) {
    const CellEntry entry = classify(source.rows.get(), position);
    build_cell_as(source, entry, entry_key(*source.driver, source.rows.get(), position), std::move(cell), sized);
}

std::uint64_t build_pinned_header(const ListSource& source, std::uint64_t header_position, NativeHandle cell) {
    const CellEntry entry = classify(source.rows.get(), header_position);
    if (entry.kind != CellKind::SectionHeader) throw Panic("kuv: only a section header is pinned");
    const std::uint64_t identity = pinned_header_identity(entry_key(*source.driver, source.rows.get(), header_position));
    // Sized, the tree keeps the copy's element identifiers parked.
    build_cell_as(source, entry, identity, std::move(cell), true);
    return identity;
}

// Unsized, the tree keeps its element identifiers found: it is the one
// thing the list shows.
std::uint64_t build_empty_view(const ListSource& source, NativeHandle cell) {
    const std::uint64_t identity = decoration_identity(DecorationKind::Empty);
    build_cell_as(source, CellEntry{CellKind::Empty, 0}, identity, std::move(cell), false);
    return identity;
}

} // namespace kuv::detail
