// Pieces: declarative values mounted once under a parent node.
//
// A `Piece<Props>` holds its props and three queues filled by builder
// methods: wrappers (each encloses the piece, the first queued innermost),
// node modifiers (applied to the piece's own node right after it exists) and
// outer modifiers (applied to the node that stands for the whole piece).
// Props provide the piece type's own mount: `NodeId Props::mount(NodeId parent) &&`.
//
//   auto node = kuv::mount_piece(std::move(label).wrap(padding).modify(id), parent);
#pragma once

#include <kuv/core/node_id.hpp>

#include <concepts>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kuv {

// Mounted exactly once: the operation takes the object over.
class AnyPiece {
public:
    virtual ~AnyPiece() = default;
    virtual NodeId mount(NodeId parent) && = 0;
};
using AnyPieceBox = std::unique_ptr<AnyPiece>;

class Wrapper {
public:
    virtual ~Wrapper() = default;
    virtual AnyPieceBox wrap(AnyPieceBox inner) && = 0;
};

class NodeModifier {
public:
    virtual ~NodeModifier() = default;
    virtual void apply(NodeId node) && = 0;
};

template <class Props>
concept PieceProps = requires(Props props, NodeId parent) {
    { std::move(props).mount(parent) } -> std::same_as<NodeId>;
};

template <PieceProps Props>
struct Piece {
    explicit Piece(Props piece_props) : props(std::move(piece_props)) {}

    Props props;
    std::vector<std::unique_ptr<Wrapper>> wrappers;
    std::vector<std::unique_ptr<NodeModifier>> node_modifiers;
    std::vector<std::unique_ptr<NodeModifier>> outer_modifiers;

    Piece wrap(std::unique_ptr<Wrapper> wrapper) && {
        wrappers.push_back(std::move(wrapper));
        return std::move(*this);
    }
    Piece modify(std::unique_ptr<NodeModifier> modifier) && {
        node_modifiers.push_back(std::move(modifier));
        return std::move(*this);
    }
    Piece modify_outer(std::unique_ptr<NodeModifier> modifier) && {
        outer_modifiers.push_back(std::move(modifier));
        return std::move(*this);
    }

    // A modified piece is itself a piece: nested in another, its own
    // modifiers run around its mount and the outer ones around that.
    NodeId mount(NodeId parent) &&;
};

namespace detail {

// Where the piece's own node is recorded once it exists.
using InnerNodeCell = std::shared_ptr<std::optional<NodeId>>;

void link_inner_to_outer(NodeId inner, NodeId outer);

inline void apply_all(std::vector<std::unique_ptr<NodeModifier>>& modifiers, NodeId node) {
    for (auto& modifier : modifiers) std::move(*std::exchange(modifier, nullptr)).apply(node);
}

template <PieceProps Props>
class CorePiece final : public AnyPiece {
public:
    CorePiece(Props props, std::vector<std::unique_ptr<NodeModifier>> modifiers, InnerNodeCell cell)
        : m_props(std::move(props)), m_modifiers(std::move(modifiers)), m_cell(std::move(cell)) {}

    NodeId mount(NodeId parent) && override {
        const NodeId inner = std::move(m_props).mount(parent);
        apply_all(m_modifiers, inner);
        *m_cell = inner;
        m_cell.reset();
        return inner;
    }

private:
    Props m_props;
    std::vector<std::unique_ptr<NodeModifier>> m_modifiers;
    InnerNodeCell m_cell;
};

} // namespace detail

template <PieceProps Props>
NodeId mount_piece(Piece<Props> piece, NodeId parent) {
    const bool wrapped = !piece.wrappers.empty();
    auto cell = std::make_shared<std::optional<NodeId>>();
    AnyPieceBox current =
        std::make_unique<detail::CorePiece<Props>>(std::move(piece.props), std::move(piece.node_modifiers), cell);
    for (auto& wrapper : piece.wrappers) current = std::move(*std::exchange(wrapper, nullptr)).wrap(std::move(current));
    const NodeId node = std::move(*std::exchange(current, nullptr)).mount(parent);
    if (wrapped && *cell) detail::link_inner_to_outer(**cell, node);
    detail::apply_all(piece.outer_modifiers, node);
    return node;
}

template <PieceProps Props>
NodeId Piece<Props>::mount(NodeId parent) && {
    return mount_piece(std::move(*this), parent);
}

// A type-erased piece as the piece of a modified one.
struct ErasedProps {
    AnyPieceBox piece;
    NodeId mount(NodeId parent) && { return std::move(*std::exchange(piece, nullptr)).mount(parent); }
};

inline Piece<ErasedProps> modifiable(AnyPieceBox piece) { return Piece<ErasedProps>{ErasedProps{std::move(piece)}}; }

// A piece stored type-erased mounts through `mount_piece`.
template <PieceProps Props>
class ErasedPiece final : public AnyPiece {
public:
    explicit ErasedPiece(Piece<Props> piece) : m_piece(std::move(piece)) {}
    NodeId mount(NodeId parent) && override { return mount_piece(std::move(m_piece), parent); }

private:
    Piece<Props> m_piece;
};

template <PieceProps Props>
AnyPieceBox erase(Piece<Props> piece) {
    return std::make_unique<ErasedPiece<Props>>(std::move(piece));
}

} // namespace kuv
