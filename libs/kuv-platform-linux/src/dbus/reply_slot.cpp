/*
 * Hands one reply from the reader thread to a waiting caller. The sender either delivers a message
 * or, if destroyed or overwritten unused, abandons the slot so the waiter wakes early.
 */
#include "connection_private.hpp"

namespace kuv::dbus {

void ReplySlot::deliver(Message message) {
    {
        std::lock_guard lock(m_lock);
        m_message = std::move(message);
    }
    m_ready.notify_all();
}

void ReplySlot::abandon() {
    {
        std::lock_guard lock(m_lock);
        m_abandoned = true;
    }
    m_ready.notify_all();
}

std::optional<Message> ReplySlot::wait(std::chrono::milliseconds limit, bool& abandoned) {
    std::unique_lock lock(m_lock);
    m_ready.wait_for(lock, limit, [&] { return m_message.has_value() || m_abandoned; });
    // A delivered message wins over abandonment; an empty result with this false means the time
    // ran out.
    abandoned = !m_message && m_abandoned;
    return std::move(m_message);
}

ReplySender& ReplySender::operator=(ReplySender&& other) noexcept {
    if (this != &other) {
        if (m_slot) m_slot->abandon();
        m_slot = std::move(other.m_slot);
    }
    return *this;
}

ReplySender::~ReplySender() {
    if (m_slot) m_slot->abandon();
}

void ReplySender::send(Message message) && {
    // Emptying m_slot first keeps the destructor from abandoning the slot after delivery.
    auto slot = std::move(m_slot);
    slot->deliver(std::move(message));
}

} // namespace kuv::dbus
