// The transform a node's widget gets inside its fixed container, about an
// anchor point of its own box: it turns and scales about the anchor, then
// moves by the translation. Rotation is in degrees, the anchor a fraction of
// the width and height.
//
//   kuv::tree::set_transform(node, kuv::NodeTransform{.rotation = 90});
#pragma once

namespace kuv {

struct NodeTransform {
    double translation_x = 0, translation_y = 0;
    double scale_x = 1, scale_y = 1;
    double rotation = 0;
    double anchor_x = 0.5, anchor_y = 0.5;

    bool is_identity() const { return *this == NodeTransform{}; }
    friend bool operator==(const NodeTransform&, const NodeTransform&) = default;
};

} // namespace kuv
