// The standard Edit menu commands (cut, copy, paste, select all, undo, redo),
// forwarded to observers the application may install, and the search fields
// of each window for the find command. Undo and redo go to the history
// observer (the toolkit's, which lets a focused text field take them first)
// and from there, or without one, to the application's undo handler.
#pragma once

#include <kuv/core/node_id.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kuv {

// Edit kinds: 0 cut, 1 copy, 2 paste, 3 select all. History kinds: 0 undo, 1 redo.
using CommandObserver = std::shared_ptr<const std::function<void(std::uint8_t kind)>>;

// The modifier that asks the tree to focus a node.
struct FocusRequest {};

// Menu handler ids, registered on first use; unknown kinds share a slot
// (edit: cut's; history: by the lowest bit).
std::uint64_t standard_edit_action(std::uint8_t kind);
std::uint64_t standard_history_action(std::uint8_t kind);

void perform_edit_command(std::uint8_t kind);
void perform_history_command(std::uint8_t kind);
// Whether an observer or the undo handler was there to call.
bool try_history_command(std::uint8_t kind);
void set_edit_observer(CommandObserver observer);
void set_history_observer(CommandObserver observer);

// The application's own undo and redo (history kinds), run in one batch;
// whether a handler was installed.
bool run_undo_handler(std::uint8_t kind);
void set_undo_handler(CommandObserver handler);

// The find targets: a field is listed once, under the scope of its latest
// registration.
void register_search_field(NodeId field);
void unregister_search_field(NodeId field);
// The last field registered for the active window.
std::optional<NodeId> search_field_for_current_window();
void focus_search_field();

} // namespace kuv
