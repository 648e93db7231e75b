// Menu action handlers by command id: the toolkit reports a chosen menu row
// or toolbar button by its id only, and the event pump runs the handler.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace kuv::menu {

using ActionHandler = std::function<void()>;

// Stores the handler under a fresh id (from 1).
std::uint64_t register_handler(ActionHandler handler);
void remove_handler(std::uint64_t id);
std::shared_ptr<const ActionHandler> action_handler(std::uint64_t id);

} // namespace kuv::menu
