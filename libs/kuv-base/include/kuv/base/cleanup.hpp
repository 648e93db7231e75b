// Runs a callable when the scope ends, however it ends: the one way to undo a
// step on exit (clear an in-use flag, restore a saved value).
//
//   state.writing = true;
//   kuv::Cleanup done = [&] { state.writing = false; };
//   run_user_code();  // a throw still clears the flag
//
// Move-only, so a cleanup runs at most once; a moved-from one does nothing.
// std::move(cleanup).cancel() drops the callable unrun, for the path where the
// step is to stay done. The callable must not throw: it runs in a destructor.
#pragma once

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

namespace kuv {

template <class Callback>
class [[nodiscard]] Cleanup final {
    static_assert(std::is_invocable_r_v<void, Callback&&>, "a Cleanup's callable takes no arguments");
    static_assert(!std::is_reference_v<Callback>, "a Cleanup owns its callable");

public:
    template <class F>
        requires std::constructible_from<Callback, F&&>
    Cleanup(F&& callback) : m_callback(std::in_place, std::forward<F>(callback)) {}

    Cleanup(Cleanup&& other) noexcept(std::is_nothrow_move_constructible_v<Callback>) {
        if (other.m_callback) {
            m_callback.emplace(std::move(*other.m_callback));
            other.m_callback.reset();
        }
    }
    Cleanup(const Cleanup&) = delete;
    Cleanup& operator=(const Cleanup&) = delete;
    Cleanup& operator=(Cleanup&&) = delete;

    ~Cleanup() {
        if (m_callback) std::move(*m_callback)();
    }

    // Drops the callable without running it.
    void cancel() && { m_callback.reset(); }

private:
    std::optional<Callback> m_callback;
};

template <class Callback>
Cleanup(Callback) -> Cleanup<Callback>;

} // namespace kuv
