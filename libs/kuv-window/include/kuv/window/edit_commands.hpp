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

// A value outside a list still reaches the observers unchanged.
enum class EditCommand : std::uint8_t { Cut = 0, Copy = 1, Paste = 2, SelectAll = 3 };
enum class HistoryCommand : std::uint8_t { Undo = 0, Redo = 1 };

// An unknown history command counts by its lowest bit, as its menu slot does.
constexpr bool is_undo(HistoryCommand command) { return (static_cast<std::uint8_t>(command) & 1) == 0; }

using EditObserver = std::shared_ptr<const std::function<void(EditCommand)>>;
using HistoryObserver = std::shared_ptr<const std::function<void(HistoryCommand)>>;

// The modifier that asks the tree to focus a node.
struct FocusRequest {};

// Menu handler ids, registered on first use; unknown commands share a slot
// (edit: cut's; history: by the lowest bit).
std::uint64_t standard_edit_action(EditCommand command);
std::uint64_t standard_history_action(HistoryCommand command);

void perform_edit_command(EditCommand command);
void perform_history_command(HistoryCommand command);
// Whether an observer or the undo handler was there to call.
bool try_history_command(HistoryCommand command);
void set_edit_observer(EditObserver observer);
void set_history_observer(HistoryObserver observer);

// The application's own undo and redo, run in one batch; whether a handler
// was installed.
bool run_undo_handler(HistoryCommand command);
void set_undo_handler(HistoryObserver handler);

// The find targets: a field is listed once, under the scope of its latest
// registration.
void register_search_field(NodeId field);
void unregister_search_field(NodeId field);
// The last field registered for the active window.
std::optional<NodeId> search_field_for_current_window();
void focus_search_field();

} // namespace kuv
