// The body of the setters that input and picture pieces offer besides the
// modifiers: store one value in the piece's props, hand the piece on.
//
//   TextArea editable(Flag on) && { return detail::set_prop(*this, props.editable, std::move(on)); }
#pragma once

#include <utility>

namespace kuv::detail {

template <class Piece, class Field, class V>
Piece set_prop(Piece& piece, Field& field, V&& value) {
    field = std::forward<V>(value);
    return std::move(piece);
}

} // namespace kuv::detail
