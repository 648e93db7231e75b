// Where a scroll view, or a list, is asked to go: one of its edges, an
// offset of its content, or a descendant to bring into view by its element
// identifier. Pieces write these into scroll requests and automation sends
// them; renderers receive them through `NodeTree::scroll_to`.
//
//   tree::scroll_to(scroll_node, ScrollTarget{ScrollEdge::Bottom});
//   tree::scroll_to(scroll_node, ScrollTarget{ScrollOffset{0, 120}}, ScrollMotion::Instant);
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace kuv {

// Leading and trailing follow the node's layout direction.
enum class ScrollEdge : std::uint8_t { Top = 0, Bottom = 1, Leading = 2, Trailing = 3 };

// The content point to show at the viewport's top-left corner.
struct ScrollOffset {
    double x = 0, y = 0;
    friend bool operator==(const ScrollOffset&, const ScrollOffset&) = default;
};

// A descendant to reveal, by its element identifier.
struct RevealElement {
    std::string element_id;
    friend bool operator==(const RevealElement&, const RevealElement&) = default;
};

using ScrollTarget = std::variant<ScrollEdge, ScrollOffset, RevealElement>;

// Whether the view glides to its new place or jumps there; a renderer may
// jump anyway (reduced motion).
enum class ScrollMotion : std::uint8_t { Instant = 0, Animated = 1 };

} // namespace kuv
