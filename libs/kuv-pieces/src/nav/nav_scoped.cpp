#include <kuv/pieces/nav_scoped.hpp>

#include <utility>

namespace kuv {

namespace {

// Builds and mounts the content inside the scope the cell holds.
class ScopedPiece final : public AnyPiece {
public:
    ScopedPiece(PieceBuilder build, std::shared_ptr<ScopeCell> cell) : m_build(std::move(build)), m_cell(std::move(cell)) {}
    NodeId mount(NodeId parent) && override {
        const ScopeSnapshot captured = m_cell->borrow()->value();  // not held while the content builds
        NodeId node;
        within_scope(captured, [&] { node = std::move(*m_build()).mount(parent); });
        return node;
    }

private:
    PieceBuilder m_build;
    std::shared_ptr<ScopeCell> m_cell;
};

PieceBuilder scoped_builder(PieceBuilder build, std::shared_ptr<ScopeCell> cell) {
    return [build = std::move(build), cell = std::move(cell)]() -> AnyPieceBox {
        return std::make_unique<ScopedPiece>(build, cell);
    };
}

} // namespace

NodeId ScopedRegionProps::mount(NodeId parent) && {
    *cell->borrow() = capture_scope();
    region.then_piece = scoped_builder(std::move(region.then_piece), cell);
    if (region.else_piece) region.else_piece = scoped_builder(std::move(*region.else_piece), cell);
    return std::move(region).mount(parent);
}

} // namespace kuv
