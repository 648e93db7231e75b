// The "kuv.scroll" node that the scroll piece and the scrolling overflow
// row share.
#pragma once

#include <kuv/pieces/scroll.hpp>

namespace kuv {

// Fills both ways unless `fill_height` is clear; the node's own size never
// depends on its content, so changes inside stop there.
NodeId create_scroll_node(NodeId parent, const ScrollProps& props, Insets insets, bool fill_height);

} // namespace kuv
