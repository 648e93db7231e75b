// A callable that runs at most once: calling it consumes it. Used for posted
// closures, completions and other hand-offs whose captured state moves on.
#pragma once

#include <kuv/base/panic.hpp>

#include <functional>
#include <utility>

namespace kuv {

template <class Signature>
class OnceFn;

template <class R, class... Args>
class OnceFn<R(Args...)> final {
public:
    OnceFn() = default;
    template <class F>
        requires std::is_invocable_r_v<R, F&, Args...> && (!std::is_same_v<std::decay_t<F>, OnceFn>)
    OnceFn(F&& f) : m_fn(std::forward<F>(f)) {}  // NOLINT: implicit like std::function

    explicit operator bool() const noexcept { return static_cast<bool>(m_fn); }

    // Runs the callable and leaves this object empty.
    R operator()(Args... args) && {
        if (!m_fn) throw Panic("kuv: one-shot function called twice or empty");
        auto fn = std::move(m_fn);
        m_fn = nullptr;
        return fn(std::forward<Args>(args)...);
    }

private:
    std::move_only_function<R(Args...)> m_fn;
};

} // namespace kuv
