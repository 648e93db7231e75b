// The single guarded way into the installed tree.
//
// The tree is made of roles (kuv/core/node_tree.hpp, input_tree.hpp,
// layout_tree.hpp, window_tree.hpp, and the roles of the libraries above);
// an operation names the roles it uses as its parameters and gets each:
//
//   kuv::with_tree([&](kuv::NodeTree& nodes, kuv::LayoutTree& layout) {
//       nodes.detach(node);
//       layout.request_layout();
//   });
//
// The tree is never lent for reading: `with_tree` holds the calling thread's
// tree exclusively for one operation, releases it, then runs the pump
// epilogue, so handlers and deferred
// callbacks that the pump runs may use the tree again. A required access
// panics when the tree is in use or none is installed ("kuv: no tree
// installed on this thread"), a re-entrant one panics with "kuv: tree already
// in use" (the marker is restored, and no pump runs, when the operation
// throws); an optional access answers none instead and does not pump. An installed tree that lacks a role an operation names
// panics ("kuv: the installed tree lacks an operation set").
#pragma once

#include <kuv/base/cleanup.hpp>
#include <kuv/core/node_tree.hpp>
#include <kuv/core/pump.hpp>

#include <optional>
#include <type_traits>
#include <utility>

namespace kuv {

namespace detail {

// Marks the tree in use and returns it; panics when it is in use or absent.
NodeTree& acquire_tree();
// The tree marked in use, or null (marker untouched) when it is in use or absent.
NodeTree* try_acquire_tree();
void release_tree() noexcept;

template <class... Roles>
struct RoleList {};

// The roles an operation asks for: the parameter types of its call operator.
template <class F>
struct RolesOf : RolesOf<decltype(&std::remove_cvref_t<F>::operator())> {};
template <class C, class R, class... Roles>
struct RolesOf<R (C::*)(Roles...) const> {
    using type = RoleList<std::remove_reference_t<Roles>...>;
};
template <class C, class R, class... Roles>
struct RolesOf<R (C::*)(Roles...)> {
    using type = RoleList<std::remove_reference_t<Roles>...>;
};

[[noreturn]] void panic_missing_role();

template <class Role>
Role& role_of(NodeTree& tree) {
    if constexpr (std::is_same_v<Role, NodeTree>) {
        return tree;
    } else {
        if (auto* role = dynamic_cast<Role*>(&tree)) return *role;
        panic_missing_role();
    }
}

template <class F, class... Roles>
decltype(auto) call_with_roles(NodeTree& tree, F&& operation, RoleList<Roles...>) {
    return std::forward<F>(operation)(role_of<Roles>(tree)...);
}

template <class F>
decltype(auto) call_held(NodeTree& tree, F&& operation) {
    Cleanup release = [] { release_tree(); };
    return call_with_roles(tree, std::forward<F>(operation), typename RolesOf<F>::type{});
}

template <class F>
using AccessResult = decltype(call_held(std::declval<NodeTree&>(), std::declval<F>()));

} // namespace detail

// Required access without the epilogue, for callers that pump right after.
template <class F>
decltype(auto) with_tree_unpumped(F&& operation) {
    return detail::call_held(detail::acquire_tree(), std::forward<F>(operation));
}

// Required access followed by the pump epilogue. A throwing operation
// releases the tree and skips the pump.
template <class F>
decltype(auto) with_tree(F&& operation) {
    using Result = detail::AccessResult<F>;
    if constexpr (std::is_void_v<Result>) {
        with_tree_unpumped(std::forward<F>(operation));
        pump_epilogue();
    } else {
        Result result = with_tree_unpumped(std::forward<F>(operation));
        pump_epilogue();
        return result;
    }
}

// Optional access: none when the tree is in use or absent (no pump then).
template <class F>
auto try_with_tree(F&& operation) {
    using Result = detail::AccessResult<F>;
    using Answer = std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>>;
    NodeTree* tree = detail::try_acquire_tree();
    if (!tree) return Answer{};
    if constexpr (std::is_void_v<Result>) {
        detail::call_held(*tree, std::forward<F>(operation));
        pump_epilogue();
        return true;
    } else {
        Answer answer{detail::call_held(*tree, std::forward<F>(operation))};
        pump_epilogue();
        return answer;
    }
}

} // namespace kuv
