/*
 * Releases what a transfer holds and keeps its credit as two atomics, a count and a stalled mark;
 * the order in which grant() and take_or_stall() touch them keeps a wake-up from being lost.
 */
#include "transfer_state.hpp"

#include <limits>

#include <unistd.h>

namespace kuv::http {

void release_body_source(BodySource& source) {
    if (const auto* file = std::get_if<body_source::File>(&source); file && file->descriptor >= 0)
        ::close(file->descriptor);
    // Forgets the descriptor too, so a second release cannot close it again.
    source = body_source::None{};
}

TransferState::~TransferState() {
    if (header_list) library.slist_free_all(header_list);
    // Null once retire() has kept the handle for reuse.
    if (easy) library.easy_cleanup(easy);
    release_body_source(body);
}

bool TransferCredit::grant(std::uint32_t count) noexcept {
    std::uint32_t current = m_count.load();
    std::uint32_t next;
    do {
        // Compared by subtraction so the sum cannot wrap: 4294967290 plus 10 gives 4294967295.
        next = current > std::numeric_limits<std::uint32_t>::max() - count ? std::numeric_limits<std::uint32_t>::max()
                                                                           : current + count;
    } while (!m_count.compare_exchange_weak(current, next));
    // Reading the mark also clears it, so one stall makes one grant return true.
    return m_stalled.exchange(false);
}

bool TransferCredit::take() noexcept {
    std::uint32_t current = m_count.load();
    while (current != 0) {
        if (m_count.compare_exchange_weak(current, current - 1)) return true;
    }
    return false;
}

bool TransferCredit::take_or_stall() noexcept {
    if (take()) return true;
    // Marked before the second look: a grant that comes after the look sees
    // the mark and wakes the worker.
    m_stalled.store(true);
    if (!take()) return false;
    m_stalled.store(false);
    return true;
}

void TransferState::deliver(TransportEvent event) const {
    if (sink) (*sink)(std::move(event));
}

}  // namespace kuv::http
