#include <kuv/pieces/nav_scope.hpp>

#include <kuv/base/cleanup.hpp>

namespace kuv::nav_scope {

NodeId mount_in(NavScope scope, AnyPieceBox piece, NodeId target, const BuildScope& build) {
    toolbar::push_scope(build.node, build.flags, build.window,
                        std::const_pointer_cast<std::function<bool()>>(build.toolbar_gate));
    Cleanup pop = [] { toolbar::pop_scope(); };
    return mount_pushed(std::move(scope), std::move(piece), target);
}

NodeId mount_pushed(NavScope scope, AnyPieceBox piece, NodeId target) {
    nav_scopes::push(std::move(scope));
    Cleanup pop = [] { nav_scopes::pop(); };
    return std::move(*piece).mount(target);
}

NodeId mount_gated(NavGate gate, NavScope scope, AnyPieceBox piece, NodeId target, const BuildScope& build) {
    nav_watchers::register_gate(std::move(gate));
    Cleanup pop = [] { nav_watchers::pop(); };
    return mount_in(std::move(scope), std::move(piece), target, build);
}

std::optional<NavScope> innermost() {
    auto scope = nav_scopes::innermost();
    if (scope && scope->node.index == 0) return std::nullopt;
    return scope;
}

} // namespace kuv::nav_scope
