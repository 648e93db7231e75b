// A one-shot hand-off of one outcome from the thread that produces it to the
// task that awaits it. The completer side fills or closes the slot; the task
// side polls it with its waker, which is called once the outcome is there.
//
//   auto [slot, completer] = kuv::async::make_oneshot<Outcome>();
//   std::move(completer)(outcome);              // any thread
//   auto result = slot->poll(waker);             // the task's thread
//
// A completer dropped uncalled closes the slot, so the task sees `Closed`
// instead of waiting forever. A waker is only called after the slot's mutex
// is released.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace kuv::async {

// Wakes a waiting task: the task polls again.
class Waker final {
public:
    Waker() = default;
    explicit Waker(std::function<void()> wake) : m_wake(std::move(wake)) {}
    void wake() const {
        if (m_wake) m_wake();
    }
    explicit operator bool() const noexcept { return static_cast<bool>(m_wake); }

private:
    std::function<void()> m_wake;
};

struct Pending {};
struct Closed {};

template <class T>
using SlotPoll = std::variant<Pending, Closed, T>;

template <class T>
class OneshotSlot final {
public:
    // Stores the outcome (dropping one already there), marks the slot done and wakes the task.
    void complete(T value) {
        std::optional<T> previous;
        Waker waker;
        {
            std::lock_guard lock(m_mutex);
            previous = std::exchange(m_value, std::move(value));
            m_done = true;
            waker = std::exchange(m_waker, {});
        }
        waker.wake();
    }

    // Marks the slot done without an outcome and wakes the task.
    void close() {
        Waker waker;
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
            waker = std::exchange(m_waker, {});
        }
        waker.wake();
    }

    // Takes the outcome, reports a slot done without one, or keeps the waker
    // (replacing an earlier one) and answers pending.
    SlotPoll<T> poll(const Waker& waker) {
        Waker replaced;
        std::lock_guard lock(m_mutex);
        if (m_value) {
            SlotPoll<T> result(std::in_place_type<T>, std::move(*m_value));
            m_value.reset();
            return result;
        }
        if (m_done) return Closed{};
        replaced = std::exchange(m_waker, waker);
        return Pending{};
    }

private:
    std::mutex m_mutex;
    std::optional<T> m_value;
    Waker m_waker;
    bool m_done = false;
};

// The producing side: call it once with the outcome, or drop it to close the slot.
template <class T>
class OneshotCompleter final {
public:
    explicit OneshotCompleter(std::shared_ptr<OneshotSlot<T>> slot) : m_slot(std::move(slot)) {}
    OneshotCompleter(OneshotCompleter&&) noexcept = default;
    OneshotCompleter& operator=(OneshotCompleter&& other) noexcept {
        if (this != &other) {
            close();
            m_slot = std::move(other.m_slot);
        }
        return *this;
    }
    ~OneshotCompleter() { close(); }

    void operator()(T value) && {
        if (auto slot = std::move(m_slot)) slot->complete(std::move(value));
    }

private:
    void close() noexcept {
        if (auto slot = std::move(m_slot)) {
            try {
                slot->close();
            } catch (...) {
                // A waker that throws while the completer is torn down has nowhere to report to.
            }
        }
    }

    std::shared_ptr<OneshotSlot<T>> m_slot;
};

template <class T>
std::pair<std::shared_ptr<OneshotSlot<T>>, OneshotCompleter<T>> make_oneshot() {
    auto slot = std::make_shared<OneshotSlot<T>>();
    return {slot, OneshotCompleter<T>(slot)};
}

}  // namespace kuv::async
