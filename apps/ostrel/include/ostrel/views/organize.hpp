// The organise page: where groups and the lists inside them are created,
// renamed, coloured, grouped, moved to the trash and restored. Every change
// is one scene operation; nothing is deleted here.
//
// Decision: every row has the same controls, so each is named for a screen
// reader with its row's title ("Name of list Errands", "Color of Errands",
// "Group of Errands", "Move to Trash: Errands", which keeps the words the
// button shows for those who speak them to a voice control); a row's name
// field is not named "List name" or "Group name", which is the new
// container's field.
//
//   std::move(*ostrel::organize_page(scene)).mount(page);
#pragma once

#include <ostrel/scene/scene.hpp>

#include <kuv/core/piece.hpp>

namespace ostrel {

// An introduction, then the groups' section, then the lists' section, each
// with its form row above one row per container (trashed ones last).
[[nodiscard]] kuv::AnyPieceBox organize_page(const Scene& scene);

} // namespace ostrel
