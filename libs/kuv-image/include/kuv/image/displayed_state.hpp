// What a renderer reports about how it actually draws a node, for checks
// that look at the window rather than the tree's records. A tree that can
// read its widgets back implements `DisplayReadout` beside its roles; a
// caller asks for it with a cast and treats a tree without it as reporting
// nothing.
//
//   with_tree([&](NodeTree& nodes) {
//       auto* readout = dynamic_cast<DisplayReadout*>(&nodes);
//       return readout ? readout->displayed_state(node) : std::nullopt;
//   });
#pragma once

#include <kuv/core/event.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/core/tree_types.hpp>

#include <cstdint>
#include <optional>

namespace kuv {

// Each channel 0.0 to 1.0.
struct DisplayedColor {
    double red = 0, green = 0, blue = 0, alpha = 1;
};

// Each part absent when no widget reports it.
struct DisplayedState {
    // The product of the opacities of the node's widget and its ancestors'.
    std::optional<double> opacity;
    // The sum of their translations.
    std::optional<ev::Point> translation;
    // The node's own widget frame.
    std::optional<Rect> frame;
    // The node's background, else its nearest ancestor's that has one.
    std::optional<DisplayedColor> background;
};

class DisplayReadout {
public:
    virtual ~DisplayReadout() = default;
    // None when the node does not exist.
    virtual std::optional<DisplayedState> displayed_state(NodeId node) = 0;
};

// What `CaptureTree::capture_after_paint` holds in its answer: whether the
// window has painted since the checkpoint for that capture was set up, or,
// as a `std::string`, why it cannot paint. A tree that keeps no checkpoints
// answers an empty value.
enum class PaintCheckpoint : std::uint8_t { Pending, Ready };

} // namespace kuv
