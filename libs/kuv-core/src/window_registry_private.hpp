// Shared by the window files: the registry of the calling thread and the
// steps that read or change one record. None holds the list across a call
// into the tree or application code.
#pragma once

#include "services_state.hpp"

#include <functional>

namespace kuv::windows::detail {

using kuv::detail::WindowKind;
using kuv::detail::WindowRecord;

kuv::detail::WindowRegistry& registry();
void bump_changed();
// Calls `visit` with the first record of the window, under the list's
// borrow; false when there is none.
bool with_record(NodeId window, const std::function<void(WindowRecord&)>& visit);
void register_window(NodeId window, std::optional<std::string> id, bool attached, Owner owner, WindowKind kind);
void attach_event_handler(NodeId window);
// The mode signal and toolkit cell of a new record, with the effect that
// sends wanted modes to the toolkit.
std::pair<Signal<WindowMode>, std::shared_ptr<WindowMode>> new_mode_signal(NodeId window, Owner owner);

} // namespace kuv::windows::detail
