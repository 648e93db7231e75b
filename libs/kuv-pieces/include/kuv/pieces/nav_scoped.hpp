// Content that a navigation piece builds later than its own mount (a
// destination page when it is selected, a row cell when the list asks)
// still belongs to the build scope that was current at that mount, so its
// toolbar items and element ids reach the right window and gate.
//
//   auto cell = std::make_shared<kuv::ScopeCell>();
//   kuv::mount_piece(kuv::scoped_region(cell, dynamic(...)), parent);  // captures the scope now
#pragma once

#include <kuv/base/borrow_cell.hpp>
#include <kuv/core/piece.hpp>
#include <kuv/pieces/dynamic.hpp>
#include <kuv/pieces/nav_pages.hpp>

#include <memory>
#include <optional>

namespace kuv {

// The scope captured at the region's last mount.
using ScopeCell = BorrowCell<std::optional<ScopeSnapshot>>;

// A conditional region whose content is built and mounted, at mount and at
// every later rebuild, inside the build scope current when the region was
// mounted. A second mount with the same cell replaces the capture.
struct ScopedRegionProps {
    std::shared_ptr<ScopeCell> cell;
    DynamicProps region;
    NodeId mount(NodeId parent) &&;
};
using ScopedRegion = Piece<ScopedRegionProps>;

inline ScopedRegion scoped_region(std::shared_ptr<ScopeCell> cell, Dynamic region) {
    return ScopedRegion{{std::move(cell), std::move(region.props)}};
}

} // namespace kuv
