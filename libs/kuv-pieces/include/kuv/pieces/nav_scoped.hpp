// Content that a navigation piece builds later than its own mount (a
// destination page when it is selected, a row cell when the list asks)
// still belongs to the build scope that was current at that mount, so its
// toolbar items and element ids reach the right window and gate.
//
//   auto cell = std::make_shared<kuv::BuildScopeCell>();
//   *cell->borrow() = kuv::capture_build_scope();            // at mount
//   kuv::mount_piece(..., kuv::scoped(std::move(page), cell)); // later
#pragma once

#include <kuv/base/borrow_cell.hpp>
#include <kuv/core/piece.hpp>

#include <cstdint>
#include <memory>
#include <optional>

namespace kuv {

// The build scope current at one moment.
struct BuildScope {
    NodeId window;
    bool scoped = false;  // the window came from an enclosing build scope
    std::shared_ptr<void> toolbar_scope;
    NodeId node;
    std::uint8_t flags = 0;
};

BuildScope capture_build_scope();

using BuildScopeCell = BorrowCell<std::optional<BuildScope>>;

// Mounts `inner` inside the scope the cell holds when it came from an
// enclosing build scope, else directly.
class ScopedPiece final : public AnyPiece {
public:
    ScopedPiece(AnyPieceBox inner, std::shared_ptr<BuildScopeCell> cell)
        : m_inner(std::move(inner)), m_cell(std::move(cell)) {}
    NodeId mount(NodeId parent) && override;

private:
    AnyPieceBox m_inner;
    std::shared_ptr<BuildScopeCell> m_cell;
};

inline AnyPieceBox scoped(AnyPieceBox inner, std::shared_ptr<BuildScopeCell> cell) {
    return std::make_unique<ScopedPiece>(std::move(inner), std::move(cell));
}

} // namespace kuv
