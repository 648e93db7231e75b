// Dependency tracking: while an effect or memo runs it is the current
// observer, and every tracked read records an edge from what was read to it.
//
//   kuv::untracked([&] { tree::set_text(node, label.get()); });  // no edge
#pragma once

#include <kuv/base/cleanup.hpp>
#include <kuv/reactive/key.hpp>

#include <utility>

namespace kuv {

// Makes the current observer depend on the node (for triggers); nothing
// outside an observer or under the untracked marker.
void track(ReactiveKey node);

// Removes the top entry of the observer stack; nothing when it is empty.
void pop_observer() noexcept;

namespace detail {
void push_untracked_marker();
} // namespace detail

// Runs `work` with tracking suspended; the marker is popped also on a throw.
template <class F>
decltype(auto) untracked(F&& work) {
    detail::push_untracked_marker();
    Cleanup pop = [] { pop_observer(); };
    return std::forward<F>(work)();
}

} // namespace kuv
