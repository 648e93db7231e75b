// The parts the item list column is assembled from.
#pragma once

#include <ostrel/scene/scene.hpp>

#include <kuv/core/piece.hpp>
#include <kuv/pieces/row_source.hpp>
#include <kuv/spec/color.hpp>

#include <functional>
#include <string>

namespace ostrel::list {

// The fixed colours of the column, the same in light and dark.
inline constexpr kuv::Rgba banner_background = kuv::Rgba::from_bytes(0x51, 0x44, 0x68);
inline constexpr kuv::Rgba banner_count = kuv::Rgba::from_bytes(0xEA, 0xE2, 0xF0);
inline constexpr kuv::Rgba star_tint = kuv::Rgba::from_bytes(0xBD, 0x70, 0x1B);
inline constexpr kuv::Rgba empty_symbol_tint = kuv::Rgba::from_bytes(0x79, 0x65, 0xBE);

// A row's shared document and its id.
using RowItem = kuv::RowSignals<DocumentRef, std::string>;

kuv::AnyPieceBox item_row(const SharedScene& scene, RowItem row);
kuv::AnyPieceBox quick_capture_bar(kuv::Signal<std::string> capture, std::function<void()> submit);
kuv::AnyPieceBox empty_list_view(const Scene& scene);

} // namespace ostrel::list
