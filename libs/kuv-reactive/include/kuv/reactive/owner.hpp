// Owners: reactive scopes forming a tree under the thread's root owner.
//
// Every signal, trigger, memo and effect belongs to the owner that was current
// when it was created and is disposed with it. Disposal goes child subtrees
// first, then the owner's context values and nodes, then the node cleanups,
// then the owner's own cleanups in registration order.
//
//   kuv::Owner row = kuv::create_owner();
//   kuv::with_owner(row, [&] { build_row(); });
//   kuv::on_cleanup(row, [] { forget_layout(); });
//   ...
//   kuv::dispose_owner(row);
//
// Operations on a disposed owner never fail: cleanups and context values are
// dropped, lookups answer nothing, owner_is_alive answers false.
//
// Disposal recurses once per tree level; owner trees are as shallow as the
// views they follow.
#pragma once

#include <kuv/base/cleanup.hpp>
#include <kuv/base/once_fn.hpp>
#include <kuv/reactive/key.hpp>

#include <memory>
#include <typeindex>
#include <typeinfo>
#include <utility>

namespace kuv {

// A copyable handle of an owner.
class Owner {
public:
    constexpr Owner() noexcept = default;  // the null key: never alive
    constexpr explicit Owner(ReactiveKey key) noexcept : m_key(key) {}
    constexpr ReactiveKey key() const noexcept { return m_key; }
    friend constexpr bool operator==(Owner, Owner) noexcept = default;

private:
    ReactiveKey m_key;
};

// The thread's root owner: never disposed while the thread lives.
Owner root_owner();
// The owner that new nodes and owners are created under.
Owner current_owner();
// Makes `owner` current, alive or not, and answers the previous one.
Owner set_current_owner(Owner owner);

// A child of the current owner.
Owner create_owner();
// A child of `parent`; depth 1 and in no child list when `parent` is gone.
Owner create_child_owner(Owner parent);
// An owner without a parent (depth 0); only disposed when disposed directly.
Owner create_detached_owner();

bool owner_is_alive(Owner owner);

// Disposes the owner and its subtree; a dead key does nothing. A panic in a
// cleanup stops the disposal and continues to the caller.
void dispose_owner(Owner owner);

// Runs `cleanup` once when the owner is disposed; dropped unrun for a dead owner.
void on_cleanup(Owner owner, OnceFn<void()> cleanup);

namespace detail {
// Restores a saved current owner; safe while unwinding.
void restore_current_owner(Owner owner) noexcept;
void provide_context(Owner owner, std::type_index type, std::shared_ptr<void> value);
std::shared_ptr<void> use_context(Owner owner, std::type_index type);
} // namespace detail

// Runs `work` with `owner` current (alive or not) and restores the previous
// current owner afterwards, also when `work` throws.
template <class F>
decltype(auto) with_owner(Owner owner, F&& work) {
    Cleanup restore = [saved = set_current_owner(owner)] { detail::restore_current_owner(saved); };
    return std::forward<F>(work)();
}

// Stores `value` on the owner under T; an earlier T there is released at once.
// A dead owner releases the value.
template <class T>
void provide_context(Owner owner, std::shared_ptr<T> value) {
    detail::provide_context(owner, typeid(T), std::move(value));
}

// The nearest T from `owner` upwards (the owner itself first), or null.
template <class T>
std::shared_ptr<T> use_context(Owner owner) {
    return std::static_pointer_cast<T>(detail::use_context(owner, typeid(T)));
}

} // namespace kuv
