/*
 * Turns a function into a Wrapper by keeping it until the wrapped piece is mounted. WorkWrapper
 * passes the function on to a WorkPiece together with the inner piece, and mounting that piece
 * calls it. Both steps move the function out, so a wrapper wraps once and its piece mounts once.
 */
#include "inner_node.hpp"

#include <utility>

namespace kuv {

namespace {

class WorkPiece final : public AnyPiece {
public:
    WorkPiece(NodeWork work, AnyPieceBox inner) : m_work(std::move(work)), m_inner(std::move(inner)) {}
    NodeId mount(NodeId parent) && override { return std::move(m_work)(parent, std::move(m_inner)); }

private:
    NodeWork m_work;
    AnyPieceBox m_inner;
};

class WorkWrapper final : public Wrapper {
public:
    explicit WorkWrapper(NodeWork work) : m_work(std::move(work)) {}
    AnyPieceBox wrap(AnyPieceBox inner) && override {
        return std::make_unique<WorkPiece>(std::move(m_work), std::move(inner));
    }

private:
    NodeWork m_work;
};

} // namespace

std::unique_ptr<Wrapper> work_wrapper(NodeWork work) { return std::make_unique<WorkWrapper>(std::move(work)); }

std::unique_ptr<Wrapper> on_inner_node(std::function<void(NodeId)> act) {
    return work_wrapper([act = std::move(act)](NodeId parent, AnyPieceBox inner) {
        // No node is added, so nested wrappers of this kind act on the same node, the innermost
        // first.
        const NodeId node = std::move(*inner).mount(parent);
        act(node);
        return node;
    });
}

} // namespace kuv
