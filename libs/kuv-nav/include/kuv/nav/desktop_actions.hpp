// The launcher shortcuts in the form the Linux desktop shows them: actions of
// the program's desktop entry. Each action starts the program with
// `--kuv-open-url URL`; a running instance receives the URL through the
// application's open request, a new one reads it from its arguments.
#pragma once

#include <kuv/spec/menu_model.hpp>

#include <string>
#include <string_view>

namespace kuv::shortcuts {

// The action's name in the desktop entry: the URL after its scheme, with each
// character a desktop action name does not allow replaced by "-".
std::string desktop_action_name(std::string_view url);

// The value of one Exec key argument: quoted and escaped when the desktop
// entry rules require it, then escaped as a string value.
std::string desktop_exec_argument(std::string_view argument);

// An "Actions=" line and one "[Desktop Action …]" group per launcher entry
// whose identifier names a shortcut URL (other entries have no desktop form).
// `program` is the path the actions start. Empty when there is none.
std::string desktop_actions(const MenuModel& entries, std::string_view program);

} // namespace kuv::shortcuts
