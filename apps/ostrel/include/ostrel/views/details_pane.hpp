// The details column: a placeholder while nothing is selected, else the
// editor of the selected item. The editor has no save step: each control
// writes its field through the scene as soon as the user changes it, and
// follows `documents`, so edits arriving by sync show at once. It is built
// in the update that selects an item where nothing was selected, and from
// then on follows the selection: choosing another item changes what its
// controls show, not the controls (the title and notes fields aside, as
// what a field keeps beside its text belongs to one item). The fields that
// edit stored text keep no typing history of their own: Undo and Redo go
// to the scene's edit history, one list of steps for typing and item edits.
// A step's remove button reads "Remove step" and is named for a screen
// reader after its step, as its switch is; a tag's button stays "Remove
// #tag", which names its tag. A tag the field rules refuse (over 80 bytes,
// or with a comma) is not written: a note under the field says why and
// names the limit, and stays until a tag is added or another item opens.
//
//   std::move(*ostrel::details_column(scene)).mount(parent);  // title and pane
#pragma once

#include <ostrel/scene/scene.hpp>
#include <ostrel/views/field_binding.hpp>

#include <kuv/core/piece.hpp>
#include <kuv/pieces/text.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace ostrel {

[[nodiscard]] kuv::AnyPieceBox details_pane(const Scene& scene);
// The pane under its title, as the window shows it beside the item list.
[[nodiscard]] kuv::AnyPieceBox details_column(const Scene& scene);
// The selected document's display title, else the localised "details".
[[nodiscard]] kuv::Text details_title(const Scene& scene);
[[nodiscard]] kuv::AnyPieceBox details_placeholder();
// The editor of whichever item is selected.
[[nodiscard]] kuv::AnyPieceBox item_editor(const Scene& scene);

// The kind of document a parent picker offers: lists for tasks and notes,
// groups for lists.
enum class ParentKind : std::uint8_t { List, Group };

// The choice of a document's "parent": the empty value first ("inbox" or
// "no_group"), then the live documents of that kind by display title, ties
// by id. `name`: the accessible name where the title beside it ("List",
// "Group") does not tell it apart from the pickers of other documents.
[[nodiscard]] kuv::AnyPieceBox parent_picker(const Scene& scene, const ItemRef& item, ParentKind kind,
                                             std::optional<kuv::Text> name = std::nullopt);
// The choice of a document's "color" among the six item colours; `name` as
// for the parent picker.
[[nodiscard]] kuv::AnyPieceBox color_chooser(const Scene& scene, const ItemRef& item,
                                             std::optional<kuv::Text> name = std::nullopt);

} // namespace ostrel
