// A routine that awaits one pollable after another, written as a coroutine:
// `co_await` of an `Awaitable<U>` or of another `Flow<U>` yields the value once
// it is ready, and the flow itself is polled like any pollable. Nothing runs
// before the first poll; dropping the flow abandons it at its current await
// (the awaited operation is dropped with it).
//
//   Flow<int> twice(Awaitable<int> op) {
//       int value = co_await std::move(op);
//       co_return value * 2;
//   }
//   Awaitable<int> boxed = twice(start()).boxed();
//
// Arguments are copied into the coroutine; a reference argument must outlive
// the flow. An exception leaving the body is thrown again from `poll`.
#pragma once

#include <kuv/async/pollable.hpp>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace kuv::async {

template <class T>
class Flow;

namespace detail {

// What a suspended flow waits for; polled by the flow's own poll.
class FlowStep {
public:
    // True once the awaited value is there.
    virtual bool poll(const Waker& waker) = 0;

protected:
    ~FlowStep() = default;
};

struct FlowPromiseBase;

// The awaiter of one awaitable: polled once when the await begins, then by
// the flow's poll until ready. It lives in the coroutine frame while suspended.
template <class U>
class AwaitStep final : public FlowStep {
public:
    AwaitStep(const Waker* const& waker, FlowStep*& step, Awaitable<U> op)
        : m_waker(waker), m_step(step), m_op(std::move(op)) {}

    bool poll(const Waker& waker) override {
        m_value = m_op->poll(waker);
        return m_value.has_value();
    }
    bool await_ready() { return poll(*m_waker); }
    void await_suspend(std::coroutine_handle<>) noexcept { m_step = this; }
    U await_resume() { return std::move(*m_value); }

private:
    const Waker* const& m_waker;
    FlowStep*& m_step;
    Awaitable<U> m_op;
    std::optional<U> m_value;
};

struct FlowPromiseBase {
    const Waker* waker = nullptr;  // the waker of the poll that runs the body
    FlowStep* step = nullptr;      // the await the body is suspended at
    std::exception_ptr failure;

    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { failure = std::current_exception(); }

    template <class U>
    AwaitStep<U> await_transform(Awaitable<U> op) {
        return AwaitStep<U>(waker, step, std::move(op));
    }
    template <class U>
    AwaitStep<U> await_transform(Flow<U> flow) {
        return AwaitStep<U>(waker, step, std::move(flow).boxed());
    }
};

template <class T>
struct FlowPromise : FlowPromiseBase {
    std::optional<T> value;
    Flow<T> get_return_object();
    void return_value(T result) { value.emplace(std::move(result)); }
    std::optional<T> take() { return std::exchange(value, std::nullopt); }
};

template <>
struct FlowPromise<void> : FlowPromiseBase {
    bool returned = false;
    Flow<void> get_return_object();
    void return_void() noexcept { returned = true; }
    bool take() noexcept { return std::exchange(returned, false); }
};

}  // namespace detail

template <class T>
class [[nodiscard]] Flow final {
public:
    using promise_type = detail::FlowPromise<T>;
    // The value once the body returned (given once); none while it waits (the
    // waker is kept by what it awaits). A `Flow<void>` answers true instead.
    using PollResult = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

    Flow(Flow&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Flow& operator=(Flow&& other) noexcept {
        if (this != &other) {
            destroy();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    ~Flow() { destroy(); }

    PollResult poll(const Waker& waker) {
        auto& promise = m_handle.promise();
        if (m_handle.done()) return finished();
        if (promise.step && !promise.step->poll(waker)) return PollResult{};
        promise.step = nullptr;
        // Runs the body up to its next pending await, which keeps the waker.
        promise.waker = &waker;
        m_handle.resume();
        promise.waker = nullptr;
        if (m_handle.done()) return finished();
        return PollResult{};
    }

    // The flow as an awaitable, for callers that hold pollables.
    Awaitable<T> boxed() &&
        requires(!std::is_void_v<T>)
    {
        return std::make_unique<Boxed>(std::move(*this));
    }

private:
    friend promise_type;
    explicit Flow(std::coroutine_handle<promise_type> handle) noexcept : m_handle(handle) {}

    PollResult finished() {
        auto& promise = m_handle.promise();
        if (auto failure = std::exchange(promise.failure, nullptr)) std::rethrow_exception(failure);
        return promise.take();
    }

    void destroy() noexcept {
        if (m_handle) std::exchange(m_handle, {}).destroy();
    }

    class Boxed final : public Pollable<T> {
    public:
        explicit Boxed(Flow flow) : m_flow(std::move(flow)) {}
        std::optional<T> poll(const Waker& waker) override { return m_flow.poll(waker); }

    private:
        Flow m_flow;
    };

    std::coroutine_handle<promise_type> m_handle;
};

namespace detail {

template <class T>
Flow<T> FlowPromise<T>::get_return_object() {
    return Flow<T>(std::coroutine_handle<FlowPromise<T>>::from_promise(*this));
}

inline Flow<void> FlowPromise<void>::get_return_object() {
    return Flow<void>(std::coroutine_handle<FlowPromise<void>>::from_promise(*this));
}

}  // namespace detail

}  // namespace kuv::async
