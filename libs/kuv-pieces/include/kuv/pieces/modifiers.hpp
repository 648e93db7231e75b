// Builder methods of every piece. Each returns one modifier record; `|`
// appends it to the piece, nothing reaches the tree before the piece is
// mounted with `mount_piece`. The first wrapper added is the innermost:
//
//   auto view = Piece<LabelProps>{{"Inbox"}} | padding(SpacingStep::S2) | fill(FillAxis::Both) | id("inbox.title");
#pragma once

#include <kuv/core/piece.hpp>
#include <kuv/core/tree_types.hpp>
#include <kuv/pieces/sources.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kuv {

template <PieceProps Props>
Piece<Props> operator|(Piece<Props> piece, std::unique_ptr<Wrapper> wrapper) {
    return std::move(piece).wrap(std::move(wrapper));
}

template <PieceProps Props>
Piece<Props> operator|(Piece<Props> piece, std::unique_ptr<NodeModifier> modifier) {
    return std::move(piece).modify(std::move(modifier));
}

// Lengths 4, 8, 12, 16 and 24.
enum class SpacingStep : std::uint8_t { S0 = 0, S1 = 1, S2 = 2, S3 = 3, S4 = 4 };
double spacing_length(SpacingStep step);

enum class FillAxis : std::uint8_t { Horizontal = 0, Vertical = 1, Both = 2 };

// Row-major: 0 top-leading, 4 centre, 8 bottom-trailing.
enum class Alignment : std::uint8_t {
    TopLeading = 0, Top, TopTrailing, Leading, Centre, Trailing, BottomLeading, Bottom, BottomTrailing
};

std::unique_ptr<Wrapper> padding(Insets insets);
std::unique_ptr<Wrapper> padding(double length);
std::unique_ptr<Wrapper> padding(SpacingStep step);
// Reactive forms: the node is laid out again when the value changes.
std::unique_ptr<Wrapper> padding(Reactive<Insets> insets);
std::unique_ptr<Wrapper> fill(FillAxis axis);
std::unique_ptr<Wrapper> frame(double width, double height);
std::unique_ptr<Wrapper> frame(Reactive<double> width, Reactive<double> height);
// An absent dimension takes the proposal; a length that is infinite or NaN
// counts as 0, a negative one too.
std::unique_ptr<Wrapper> optional_frame(Reactive<std::optional<double>> width, Reactive<std::optional<double>> height);
std::unique_ptr<Wrapper> width(double width);
std::unique_ptr<Wrapper> max_width(Reactive<double> length);
std::unique_ptr<Wrapper> min_width(Reactive<double> length);
std::unique_ptr<Wrapper> min_height(Reactive<double> length);
std::unique_ptr<Wrapper> align(Alignment alignment);
std::unique_ptr<Wrapper> overlay(AnyPieceBox second, Alignment alignment);

// The element identifier of the piece's own node.
std::unique_ptr<NodeModifier> id(std::string element_id);

} // namespace kuv
