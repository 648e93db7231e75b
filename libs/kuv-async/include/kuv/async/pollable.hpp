// Asynchronous results polled by the caller's task: an object that yields its
// value once ready; the waker it was polled with is called whenever it has
// progressed, and the task then polls again.
//
//   async::Awaitable<int> op = start();
//   auto next = async::then(std::move(op), [](int value) { return async::ready(value + 1); });
#pragma once

#include <kuv/async/oneshot_slot.hpp>

#include <memory>
#include <optional>
#include <utility>

namespace kuv::async {

template <class T>
class Pollable {
public:
    using value_type = T;
    virtual ~Pollable() = default;
    // The value once ready; none while pending (the waker is kept, replacing an earlier one).
    virtual std::optional<T> poll(const Waker& waker) = 0;
};

// Dropping it abandons the operation at its current step.
template <class T>
using Awaitable = std::unique_ptr<Pollable<T>>;

// An awaitable that is ready at once.
template <class T>
class Ready final : public Pollable<T> {
public:
    explicit Ready(T value) : m_value(std::move(value)) {}
    std::optional<T> poll(const Waker&) override { return std::exchange(m_value, std::nullopt); }

private:
    std::optional<T> m_value;
};

template <class T>
Awaitable<T> ready(T value) {
    return std::make_unique<Ready<T>>(std::move(value));
}

// Runs `first`, then the awaitable that `next` makes of its value.
template <class A, class Next>
class Then final : public Pollable<typename std::invoke_result_t<Next, A>::element_type::value_type> {
    using Second = std::invoke_result_t<Next, A>;
    using B = typename Second::element_type::value_type;

public:
    Then(Awaitable<A> first, Next next) : m_first(std::move(first)), m_next(std::move(next)) {}

    std::optional<B> poll(const Waker& waker) override {
        if (m_first) {
            auto value = m_first->poll(waker);
            if (!value) return std::nullopt;
            m_first.reset();
            m_second = m_next(std::move(*value));
        }
        return m_second->poll(waker);
    }

private:
    Awaitable<A> m_first;
    Next m_next;
    Second m_second;
};

template <class A, class Next>
auto then(Awaitable<A> first, Next next) {
    using B = typename std::invoke_result_t<Next, A>::element_type::value_type;
    return Awaitable<B>(std::make_unique<Then<A, Next>>(std::move(first), std::move(next)));
}

}  // namespace kuv::async
