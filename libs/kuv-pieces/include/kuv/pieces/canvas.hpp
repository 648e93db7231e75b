// The canvas: vector drawing computed by a draw function from the node's
// current frame. The function is ordinary reactive code: the drawing is
// recomputed when a signal it read changes and when the node is laid out at
// a new size, and reaches the renderer only when it differs from the last
// one sent.
//
//   mount_piece(Canvas(progress_ring([=] { return done.get(); }, [=] { return style.get().accent; })), row);
#pragma once

#include <kuv/core/node_id.hpp>
#include <kuv/core/piece.hpp>
#include <kuv/core/tree_types.hpp>
#include <kuv/pieces/sources.hpp>
#include <kuv/spec/display_list.hpp>

#include <functional>
#include <optional>
#include <vector>

namespace kuv {

// Appends the drawing for the node's frame (none before its first layout).
using DrawFunction = std::function<void(const std::optional<Rect>& frame, std::vector<canvas::DrawCommand>& commands)>;

// A "kuv.canvas" node is created with an empty `canvas::DisplayList`; each
// new drawing goes to it through `tree::queue_redraw` as a display list.
struct CanvasSettings {
    DrawFunction draw;
    LayoutTraits traits{};
    NodeId mount(NodeId parent) &&;
};

class Canvas : public Piece<CanvasSettings> {
public:
    explicit Canvas(DrawFunction draw, LayoutTraits traits = {}) : Piece(CanvasSettings{std::move(draw), traits}) {}
};

// A ring 2 wide, inset by 1 from the frame, from the top clockwise through
// the completed fraction (held in 0..1; NaN draws nothing) of the circle.
DrawFunction progress_ring(Reactive<double> fraction, std::function<Color()> color);

} // namespace kuv
