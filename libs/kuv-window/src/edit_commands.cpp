/*
 * Connects the standard edit, history and search commands to whatever the application has set for
 * them on the calling thread. An action id is made on first request and kept; its handler comes
 * back through the perform functions, which look up the observer at that moment. Observers can
 * therefore be set or replaced after the menu has taken its ids. Search fields are kept per window
 * in order of registration, and the focus command turns to them when the toolbar does not take the
 * focus.
 */
#include <kuv/base/borrow_cell.hpp>
#include <kuv/base/thread_slot.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/menu/menu_actions.hpp>
#include <kuv/menu/toolbar.hpp>
#include <kuv/window/edit_commands.hpp>
#include <kuv/window/windows.hpp>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace kuv {
namespace {

struct EditState {
    std::array<std::optional<std::uint64_t>, 4> edit_actions;
    std::array<std::optional<std::uint64_t>, 2> history_actions;
    BorrowCell<EditObserver> edit_observer{{}, "kuv: edit observer already in use"};
    BorrowCell<HistoryObserver> history_observer{{}, "kuv: history observer already in use"};
    BorrowCell<HistoryObserver> undo_handler{{}, "kuv: undo handler already in use"};
    // (window, field), newest last.
    BorrowCell<std::vector<std::pair<NodeId, NodeId>>> search_fields{{}, "kuv: search fields already in use"};
};

constinit thread_local ThreadSlot<EditState> t_edit{"kuv: edit commands used during or after their thread's teardown"};

EditState& edit() { return t_edit.get(); }

// The menu bar reads the same id, and keeps its handler across shape changes.
template <class Command>
std::uint64_t action_in(std::optional<std::uint64_t>& slot, void (*perform)(Command), Command kind,
                        menu::StandardCommand command) {
    // Registered once per slot: later calls return the kept id, and the handler goes on with the
    // kind given by the first call.
    if (!slot) {
        slot = menu::register_handler([perform, kind] { perform(kind); });
        menu::set_standard_command(command, *slot);
    }
    return *slot;
}

// True means that an observer was set and called, not that it changed anything.
template <class Command>
bool notify(BorrowCell<std::shared_ptr<const std::function<void(Command)>>>& slot, Command kind) {
    const auto observer = *slot.borrow();  // released before the call: it may replace itself
    if (!observer) return false;
    batch([&] { (*observer)(kind); });
    return true;
}

} // namespace

std::uint64_t standard_edit_action(EditCommand kind) {
    static constexpr std::array commands{menu::StandardCommand::Cut, menu::StandardCommand::Copy,
                                         menu::StandardCommand::Paste, menu::StandardCommand::SelectAll};
    const auto number = static_cast<std::uint8_t>(kind);
    // Kinds 0 to 3 index both arrays; a larger number takes slot 0, so 7 reads Cut's entry instead
    // of reaching past the end.
    const std::uint8_t slot = number <= 3 ? number : 0;
    return action_in(edit().edit_actions[slot], &perform_edit_command, kind, commands[slot]);
}

std::uint64_t standard_history_action(HistoryCommand kind) {
    const std::size_t slot = is_undo(kind) ? 0 : 1;
    return action_in(edit().history_actions[slot], &perform_history_command, kind,
                     is_undo(kind) ? menu::StandardCommand::Undo : menu::StandardCommand::Redo);
}

void perform_edit_command(EditCommand kind) { notify(edit().edit_observer, kind); }
void perform_history_command(HistoryCommand kind) { (void)try_history_command(kind); }
bool try_history_command(HistoryCommand kind) {
    // The undo handler runs only while no history observer is set, since a set observer counts as
    // having taken the command.
    return notify(edit().history_observer, kind) || run_undo_handler(kind);
}
bool run_undo_handler(HistoryCommand kind) { return notify(edit().undo_handler, kind); }

void set_edit_observer(EditObserver observer) {
    // The old observer lives until the function returns, when the borrow has already ended, so
    // code run by its destruction finds the slot free. The two setters below do the same.
    auto previous = std::exchange(*edit().edit_observer.borrow(), std::move(observer));
}

void set_history_observer(HistoryObserver observer) {
    auto previous = std::exchange(*edit().history_observer.borrow(), std::move(observer));
}

void set_undo_handler(HistoryObserver handler) {
    auto previous = std::exchange(*edit().undo_handler.borrow(), std::move(handler));
}

void register_search_field(NodeId field) {
    // The field is found later only if this node is the active window.
    const NodeId window = scope::current_node();
    // A field registered again moves to its new scope and becomes the newest.
    auto fields = edit().search_fields.borrow();
    std::erase_if(*fields, [&](const auto& entry) { return entry.second == field; });
    fields->emplace_back(window, field);
}

void unregister_search_field(NodeId field) {
    std::erase_if(*edit().search_fields.borrow(), [&](const auto& entry) { return entry.second == field; });
}

std::optional<NodeId> search_field_for_current_window() {
    const auto window = windows::active_window();
    const auto fields = edit().search_fields.borrow();
    // Newest first: with (w1, a), (w2, b), (w1, c) and w1 active the answer is c, and a again once
    // c is unregistered.
    for (auto entry = fields->rbegin(); entry != fields->rend(); ++entry) {
        if (entry->first == window) return entry->second;
    }
    return std::nullopt;
}

void focus_search_field() {
    if (toolbar::focus_search(windows::active_window())) return;
    const auto field = search_field_for_current_window();
    if (!field) return;
    tree::send_registered(*field, FocusRequest{});
    pump_epilogue();
}

} // namespace kuv
