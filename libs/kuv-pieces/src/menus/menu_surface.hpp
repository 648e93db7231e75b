// The plain surfaces menus are drawn on: a "kuv.container" node whose props
// draw a fill and rounded corners behind its first child, and an empty
// piece that only carries its wrappers (the closing layer).
#pragma once

#include <kuv/core/piece.hpp>
#include <kuv/pieces/sources.hpp>
#include <kuv/spec/container_props.hpp>

#include <memory>

namespace kuv {

// A reactive surface is re-sent to its node whenever its props change.
std::unique_ptr<Wrapper> menu_surface(Reactive<ContainerProps> props);

struct EmptyPieceProps {
    NodeId mount(NodeId parent) &&;
};

} // namespace kuv
