// A node made by a function, as a piece among others: the navigation pieces'
// row lists set up their node as they mount it.
#pragma once

#include <kuv/core/piece.hpp>

#include <functional>
#include <utility>

namespace kuv::nav_sidebar {

class NodePiece final : public AnyPiece {
public:
    explicit NodePiece(std::function<NodeId(NodeId)> make) : m_make(std::move(make)) {}
    NodeId mount(NodeId parent) && override { return m_make(parent); }

private:
    std::function<NodeId(NodeId)> m_make;
};

} // namespace kuv::nav_sidebar
