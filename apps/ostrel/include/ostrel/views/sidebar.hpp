// The planner's navigation column: the eight smart lists with their counts,
// the lists under their groups, the tags and the tools. Choosing a row makes
// its key the scene's destination; the row of the current destination is
// shown selected.
//
//   kuv::AnyPieceBox column = ostrel::planner_sidebar(scene);
#pragma once

#include <ostrel/scene/scene.hpp>

#include <kuv/core/piece.hpp>

namespace ostrel {

[[nodiscard]] kuv::AnyPieceBox planner_sidebar(const Scene& scene);

} // namespace ostrel
