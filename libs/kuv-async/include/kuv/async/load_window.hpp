// How many requests a server is sent at once, learned from its answers as
// TCP learns a congestion window: one more for every window's worth of
// answers (additive increase), half as many once the server refuses for load
// (multiplicative decrease), never fewer than one, never more than the limit
// it started at. A request holds a slot from `try_acquire` until it is
// answered; tasks that found no room are woken when a slot frees.
//
//   auto window = LoadWindow::create(8);
//   auto slot = window->try_acquire(waker);
//   if (!slot) return std::nullopt;            // woken when a slot frees
//   ... send, then slot->answered() or slot->refused() ...
//
// Thread-safe: the slots of one window may be held by tasks on any thread.
#pragma once

#include <kuv/async/oneshot_slot.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kuv::async {

class LoadWindow final : public std::enable_shared_from_this<LoadWindow> {
public:
    class Slot;

    // A window of `limit` requests (0 counts as 1), wide open at first.
    static std::shared_ptr<LoadWindow> create(std::size_t limit);

    // A slot when fewer requests than the window are out; otherwise none,
    // and `waker` is called once a slot is given back.
    std::optional<Slot> try_acquire(const Waker& waker);

    // The requests that may be out at once now.
    std::size_t size() const;
    std::size_t held() const;

    // Held from the request's start to its answer; dropping it unanswered
    // (a transport failure, an abandoned request) gives the slot back alone.
    class Slot final {
    public:
        Slot(Slot&& other) noexcept;
        Slot& operator=(Slot&& other) noexcept;
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        ~Slot();

        // The server answered: the window grows by one over a window's worth.
        void answered() &&;
        // The server refused for load: the window halves, once for all the
        // requests that were out together.
        void refused() &&;

    private:
        friend class LoadWindow;
        Slot(std::shared_ptr<LoadWindow> window, std::uint64_t epoch) : m_window(std::move(window)), m_epoch(epoch) {}
        std::shared_ptr<LoadWindow> m_window;
        std::uint64_t m_epoch = 0;
    };

    explicit LoadWindow(std::size_t limit);

private:
    enum class Answer : std::uint8_t { None, Answered, Refused };
    void release(std::uint64_t epoch, Answer answer);

    mutable std::mutex m_mutex;
    double m_limit;
    double m_size;
    std::size_t m_held = 0;
    // Raised at each decrease, so refusals of requests sent before it do not halve again.
    std::uint64_t m_epoch = 0;
    std::vector<Waker> m_waiting;
};

}  // namespace kuv::async
