// The single guarded way into the installed tree.
//
// `with_tree` holds the calling thread's tree exclusively for one operation,
// releases it, then runs the pump epilogue, so handlers and deferred
// callbacks that the pump runs may use the tree again. A required access
// panics when the tree is in use or none is installed ("kuv: no tree
// installed on this thread"); an optional access answers none instead and
// does not pump.
#pragma once

#include <kuv/core/pump.hpp>
#include <kuv/core/tree.hpp>

#include <optional>
#include <type_traits>
#include <utility>

namespace kuv {

namespace detail {

// Marks the tree in use and returns it; panics when it is in use or absent.
Tree& acquire_tree();
// The tree marked in use, or null (marker untouched) when it is in use or absent.
Tree* try_acquire_tree();
void release_tree() noexcept;

struct TreeRelease {
    TreeRelease() = default;
    TreeRelease(const TreeRelease&) = delete;
    TreeRelease& operator=(const TreeRelease&) = delete;
    ~TreeRelease() { release_tree(); }
};

template <class F>
decltype(auto) call_held(Tree& tree, F&& operation) {
    TreeRelease release;
    return std::forward<F>(operation)(tree);
}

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
    using Result = std::invoke_result_t<F, Tree&>;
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
    using Result = std::invoke_result_t<F, Tree&>;
    using Answer = std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>>;
    Tree* tree = detail::try_acquire_tree();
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
