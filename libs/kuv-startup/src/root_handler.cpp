/*
 * Translates events that reach the main window's root node into actions on the whole application.
 * attach_root_handler stores a closure that remembers the root's id in the tree; for each event,
 * handle tests the payload types in turn and acts on the one that matches.
 */
#include "root_handler.hpp"

#include <kuv/ambient/ambient.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/core/event.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/window/edit_commands.hpp>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

namespace kuv::startup {
namespace {

// Only a whole number that names an edit command is one.
std::optional<EditCommand> edit_command(double value) {
    // The range check relies on SelectAll being the last command and on the values running from
    // zero without gaps.
    constexpr auto last = static_cast<double>(EditCommand::SelectAll);
    // Written as a negated range test so that NaN, which fails every comparison, is rejected
    // before the cast. 2 gives paste, while 2.5 and 4 give nothing.
    if (!(value >= 0 && value <= last) || std::floor(value) != value) return std::nullopt;
    return static_cast<EditCommand>(static_cast<std::uint8_t>(value));
}

void resize(NodeId root, const ev::ContentResized& size) {
    tree::set_viewport_size(size.width, size.height);
    ambient::update_size_class(root, ambient::size_class_for(root, size.width, size.height));
}

void handle(NodeId root, const Event& event) {
    if (const auto* resized = event.get<ev::ContentResized>()) {
        resize(root, *resized);
    } else if (const auto* history = event.get<ev::SwitchChanged>()) {
        perform_history_command(history->on ? HistoryCommand::Redo : HistoryCommand::Undo);
    } else if (const auto* edit = event.get<ev::ValueChanged>()) {
        if (const auto command = edit_command(edit->value)) perform_edit_command(*command);
    } else if (const auto* route = event.get<ev::Navigate>()) {
        nav::navigate(route->route);
    }
}

} // namespace

void attach_root_handler(NodeId root) {
    auto handler = std::make_shared<const EventHandler>([root](const Event& event) { handle(root, event); });
    with_tree([&](NodeTree& tree) { tree.set_event_handler(root, std::move(handler)); });
}

} // namespace kuv::startup
