/*
 * Counts outstanding requests against a fractional window size, all under one mutex. A slot
 * carries the epoch it was taken in, and its answer, move-over or destruction comes back through
 * `release`. That adjusts the size and wakes every parked task to try again.
 */
#include <kuv/async/load_window.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kuv::async {

std::shared_ptr<LoadWindow> LoadWindow::create(std::size_t limit) { return std::make_shared<LoadWindow>(limit); }

LoadWindow::LoadWindow(std::size_t limit)
    : m_limit(static_cast<double>(std::max<std::size_t>(limit, 1))), m_size(m_limit) {}

std::optional<LoadWindow::Slot> LoadWindow::try_acquire(const Waker& waker) {
    std::lock_guard lock(m_mutex);
    if (static_cast<double>(m_held) + 1 > std::floor(m_size)) {
        m_waiting.push_back(waker);
        return std::nullopt;
    }
    ++m_held;
    // `shared_from_this` needs the window to be owned by a `shared_ptr`, as `create` makes it; the
    // slot then keeps it alive.
    return Slot(shared_from_this(), m_epoch);
}

std::size_t LoadWindow::size() const {
    std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(std::floor(m_size));
}

std::size_t LoadWindow::held() const {
    std::lock_guard lock(m_mutex);
    return m_held;
}

void LoadWindow::release(std::uint64_t epoch, Answer answer) {
    std::vector<Waker> waiting;
    {
        std::lock_guard lock(m_mutex);
        --m_held;
        // From 4, four answers reach about 4.92, still room for 4; the fifth passes 5.
        if (answer == Answer::Answered) m_size = std::min(m_limit, m_size + 1.0 / m_size);
        // If 8 requests of epoch 0 are all refused, the first halves 8 to 4 and the other seven no
        // longer match.
        if (answer == Answer::Refused && epoch == m_epoch) {
            m_size = std::max(1.0, m_size / 2);
            ++m_epoch;
        }
        waiting = std::exchange(m_waiting, {});
    }
    // Woken after unlocking, since a waker may lead straight back into `try_acquire`, which takes
    // the same mutex.
    for (const auto& waker : waiting) waker.wake();
}

LoadWindow::Slot::Slot(Slot&& other) noexcept
    : m_window(std::exchange(other.m_window, nullptr)), m_epoch(other.m_epoch) {}

LoadWindow::Slot& LoadWindow::Slot::operator=(Slot&& other) noexcept {
    if (this != &other) {
        if (m_window) m_window->release(m_epoch, Answer::None);
        m_window = std::exchange(other.m_window, nullptr);
        m_epoch = other.m_epoch;
    }
    return *this;
}

LoadWindow::Slot::~Slot() {
    if (m_window) m_window->release(m_epoch, Answer::None);
}

void LoadWindow::Slot::answered() && {
    // Emptying the slot first keeps its destructor from releasing a second time.
    if (auto window = std::exchange(m_window, nullptr)) window->release(m_epoch, Answer::Answered);
}

void LoadWindow::Slot::refused() && {
    if (auto window = std::exchange(m_window, nullptr)) window->release(m_epoch, Answer::Refused);
}

}  // namespace kuv::async
