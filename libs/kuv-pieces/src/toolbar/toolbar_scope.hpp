// The toolbar scope of a build scope: a predicate (a `ToolbarGate`) that
// decides whether the toolbars mounted inside it show. What it reads is
// followed, so the bars are rebuilt when its answer may have changed.
#pragma once

#include <kuv/menu/toolbar.hpp>

namespace kuv {

// None outside a scope with a toolbar scope.
ToolbarGate current_toolbar_gate();

// With a gate, an effect of the current owner that reads what the gate
// reads and asks for a rebuild of the bars whenever it changes.
void follow_toolbar_gate(const ToolbarGate& gate);

} // namespace kuv
