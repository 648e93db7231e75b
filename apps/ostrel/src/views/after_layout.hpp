// Work for the main loop's next turn, once this turn has laid the tree out:
// the keyboard moved to a node, a node scrolled into view.
#pragma once

#include <ostrel/scene/scene.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace ostrel {

// Runs the work once the tree is laid out after this turn; without a main
// loop (the headless tree) there is no later turn, and it runs at once.
void after_layout(std::function<void()> work);

// Gives the keyboard to the element after layout, where a field that the
// change shows or keeps is in its window, then runs `then` (which places
// the caret, say).
void give_keyboard_after_layout(std::string element_id, std::function<void()> then = {});

// Gives the keyboard to the item list after layout, where the arrow keys
// choose the next item: for an action that takes away the control or row
// that had it (a trashed or restored item leaving the list or the editor).
// Else GTK hands it to the first field it finds, the editor's title, with
// all of its text selected for the next key to replace.
void return_keyboard_to_list();

// A trashed or restored item has left the list that showed it, once the
// write went through: the editor open on it closes, so no field of an item
// out of sight keeps the keyboard, and the keyboard goes back to the list.
void let_go_of_moved_item(const Scene& scene, std::string_view id);

} // namespace ostrel
