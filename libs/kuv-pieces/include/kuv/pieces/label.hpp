// The label piece: a text, fixed or reactive. A reactive text gets one
// property effect that re-sends the text only when it changed.
#pragma once

#include <kuv/core/node_id.hpp>
#include <kuv/core/piece.hpp>
#include <kuv/pieces/text.hpp>

namespace kuv {

struct LabelProps {
    Text text;
    NodeId mount(NodeId parent) &&;
};

using Label = Piece<LabelProps>;

inline Label label(Text text) { return Label{LabelProps{std::move(text)}}; }

} // namespace kuv
