// The base of pieces whose builder has setters of its own
// (`label("x").dim()`): the setters change the piece's settings and hand
// the piece on, typed as itself, until the first modifier is appended.
#pragma once

#include <kuv/core/piece.hpp>

#include <utility>

namespace kuv {

template <class Derived, PieceProps Settings>
class SettablePiece : public Piece<Settings> {
protected:
    SettablePiece() : Piece<Settings>(Settings{}) {}
    explicit SettablePiece(Settings settings) : Piece<Settings>(std::move(settings)) {}

    template <class Field, class V>
    Derived set(Field& field, V&& value) {
        field = std::forward<V>(value);
        return std::move(static_cast<Derived&>(*this));
    }
};

} // namespace kuv
