#include "frame_state.hpp"

#include <kuv/base/log.hpp>
#include <kuv/base/panic.hpp>

namespace kuv::frame {
namespace {

auto table() { return detail::frame_state().tick_callbacks.borrow(); }

} // namespace

TickHandle& TickHandle::operator=(TickHandle&& other) noexcept {
    if (this != &other) {
        cancel();
        m_cancel = std::exchange(other.m_cancel, {});
    }
    return *this;
}

void TickHandle::cancel() noexcept {
    if (!m_cancel) return;
    try {
        std::move(m_cancel)();
    } catch (const Panic& failure) {
        // Once the thread's frame state is gone (its teardown drops the
        // pending handles) there is no tick left to cancel; anything else is
        // reported, since a destructor cannot pass it on.
        if (detail::frame_state_if_alive()) log::error("kuv_core::frame", "cancelling a frame tick failed: {}", failure.what());
    }
}

std::uint64_t register_tick_callback(TickCallback callback) {
    auto callbacks = table();
    const auto id = ++callbacks->last_id;  // never reused, so nothing is replaced
    callbacks->callbacks.emplace(id, std::move(callback));
    return id;
}

void clear_tick_callback(std::uint64_t id) {
    TickCallback cleared;
    auto callbacks = table();
    if (const auto found = callbacks->callbacks.find(id); found != callbacks->callbacks.end()) {
        cleared = std::move(found->second);
        callbacks->callbacks.erase(found);
    }
}

void fire_tick_callback(std::uint64_t id, const FrameEvent& event) {
    TickCallback fired;
    {
        auto callbacks = table();
        const auto found = callbacks->callbacks.find(id);
        if (found == callbacks->callbacks.end()) return;
        fired = std::move(found->second);
        callbacks->callbacks.erase(found);
    }
    std::move(fired)(event);
}

} // namespace kuv::frame
