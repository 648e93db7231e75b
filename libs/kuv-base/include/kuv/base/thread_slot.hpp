// One module's per-thread state: created on the thread's first use, destroyed
// when the thread exits.
//
//   constinit thread_local kuv::ThreadSlot<FeedState> t_feed{"kuv-model: change feed used during thread teardown"};
//   FeedState& feed() { return t_feed.get(); }
//
// Thread-exit destructors run in an order no module controls, and one of them
// may reach a module whose state is already gone. A plain `thread_local State`
// would then be touched after its destructor ran. The slot itself is trivially
// destructible, so it stays readable to the very end: from the moment the
// state's destructor starts, get() throws kuv::Panic with the owner's message
// and if_alive() answers null.
//
// Declare the slot `constinit thread_local` (namespace scope or a static data
// member): it then needs no dynamic initialisation, and a read from another
// source file through `extern constinit thread_local` compiles to a plain load.
// One slot per State type: the thread-exit step is registered per type.
#pragma once

#include <kuv/base/panic.hpp>

#include <cstdint>

namespace kuv {

template <class State>
class ThreadSlot final {
public:
    // `torn_down_message` must outlive every thread: a string literal.
    explicit constexpr ThreadSlot(const char* torn_down_message) noexcept
        : m_torn_down_message(torn_down_message) {}

    ThreadSlot(const ThreadSlot&) = delete;
    ThreadSlot& operator=(const ThreadSlot&) = delete;

    // The state, created on first use; throws kuv::Panic once the thread's
    // teardown has reached it.
    State& get() {
        if (m_state) [[likely]]
            return *m_state;
        return create();
    }

    // As get(), but null once the thread's teardown has reached the state: for
    // steps that may run during teardown and have nothing to do then
    // (forgetting an entry, unsubscribing).
    State* if_alive() {
        if (m_state) [[likely]]
            return m_state;
        if (m_lifecycle == Lifecycle::TornDown) return nullptr;
        return &create();
    }

    // The state when it exists now; never creates it and never throws, for
    // steps that must not fail (restoring a value while unwinding).
    State* if_created() const noexcept { return m_state; }

private:
    enum class Lifecycle : std::uint8_t { NotCreated, Creating, Alive, TornDown };

    [[gnu::noinline]] State& create() {
        if (m_lifecycle == Lifecycle::TornDown) throw Panic(m_torn_down_message);
        if (m_lifecycle == Lifecycle::Creating) throw Panic("kuv: per-thread state used by its own constructor");
        claim_state_type();
        m_lifecycle = Lifecycle::Creating;
        try {
            m_state = new State();
        } catch (...) {
            m_lifecycle = Lifecycle::NotCreated;
            throw;
        }
        m_lifecycle = Lifecycle::Alive;
        // Registered after the state exists, so whatever per-thread state its
        // constructor brought into being outlives it.
        tear_down_at_thread_exit();
        return *m_state;
    }

    void claim_state_type() {
        constinit thread_local const ThreadSlot* claimed = nullptr;
        if (claimed && claimed != this) throw Panic("kuv: two per-thread slots for one state type");
        claimed = this;
    }

    void tear_down_at_thread_exit() {
        struct Teardown {
            ThreadSlot* slot;
            ~Teardown() { slot->tear_down(); }
        };
        thread_local Teardown teardown{this};
        (void)teardown;
    }

    // The slot reads as torn down before the state's destructor starts, so
    // nothing that destructor sets off can reach the half-destroyed state.
    void tear_down() noexcept {
        State* state = m_state;
        m_lifecycle = Lifecycle::TornDown;
        m_state = nullptr;
        delete state;
    }

    // Owned; a raw pointer keeps the slot trivially destructible.
    State* m_state = nullptr;
    Lifecycle m_lifecycle = Lifecycle::NotCreated;
    const char* m_torn_down_message;
};

} // namespace kuv
