// The tree's menu and toolbar operations, each one guarded access followed by
// the pump epilogue: the application menu, the launcher menu bar, and the
// header-bar steps and item changes of window toolbars.
#pragma once

#include <kuv/base/any_value.hpp>
#include <kuv/core/node_id.hpp>

namespace kuv::tree {

void set_menu_bar(AnyValue menu_bar);
void set_app_menu(AnyValue menu);
bool set_toolbar(NodeId window, AnyValue change);
bool pack_header_items(NodeId window, AnyValue steps);

} // namespace kuv::tree
