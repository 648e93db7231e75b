/*
 * Recovers the gate with an unchecked cast, so a scope that is not null must hold a const
 * std::function<bool()>. The effect drops the gate's answer and reads it only to track its
 * sources.
 */
#include "toolbar_scope.hpp"

#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/tracking.hpp>

#include <functional>

namespace kuv {

ToolbarGate current_toolbar_gate() {
    return std::static_pointer_cast<const std::function<bool()>>(scope::current_toolbar_scope());
}

void follow_toolbar_gate(const ToolbarGate& gate) {
    if (!gate) return;
    create_effect(
        [gate] {
            (void)(*gate)();
            untracked([] { toolbar::request_rebuild(); });
        },
        1);
}

} // namespace kuv
