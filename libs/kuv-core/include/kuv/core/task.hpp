// Main-thread tasks: futures polled only on the main thread. A task's waker
// carries nothing but the task id and may be called from any thread; waking
// only posts a poll of that task through the main poster, so there is no
// executor of its own and no run queue besides the main loop. There are no
// coroutines: a task is a `Future` polled with a `Context`, or a callable that
// keeps its state between polls. A task woken during its own poll (a nested
// main-loop run) is polled again in the same `task::poll`; one whose poll
// throws is forgotten before the failure goes on, so its entry does not stay
// "being polled". At shutdown each future is dropped on its own: one whose
// destructor throws (declared `noexcept(false)`) is contained and the
// others are still dropped.
//
//   kuv::task::spawn([n = 0](kuv::Context& cx) mutable {
//       if (++n < 3) { cx.waker().wake(); return kuv::Poll::Pending; }
//       return kuv::Poll::Ready;
//   });
#pragma once

#include <kuv/base/once_fn.hpp>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace kuv {

// 0 names no task: the answer of a refused spawn.
using TaskId = std::uint64_t;

enum class Poll : std::uint8_t { Ready, Pending };

class Waker final {
public:
    explicit Waker(TaskId task) noexcept : m_task(task) {}
    TaskId task() const noexcept { return m_task; }
    // Posts a poll of the task to the main loop; panics before the main
    // poster is installed. Callable from any thread.
    void wake() const;

private:
    TaskId m_task;
};

class Context final {
public:
    explicit Context(const Waker& waker) noexcept : m_waker(waker) {}
    const Waker& waker() const noexcept { return m_waker; }

private:
    const Waker& m_waker;
};

// A task body: polled until it answers Ready.
class Future {
public:
    // May throw, so that shutdown can contain a future that fails while it
    // is dropped and go on with the others.
    virtual ~Future() noexcept(false) = default;
    virtual Poll poll(Context& cx) = 0;
};

namespace detail {
template <class F>
class FnFuture final : public Future {
public:
    explicit FnFuture(F body) : m_body(std::move(body)) {}
    Poll poll(Context& cx) override { return m_body(cx); }

private:
    F m_body;
};
} // namespace detail

// A future from a callable `Poll(Context&)` that keeps its state between polls.
template <class F>
    requires std::is_invocable_r_v<Poll, F&, Context&>
std::unique_ptr<Future> make_future(F body) {
    return std::make_unique<detail::FnFuture<F>>(std::move(body));
}

namespace task {

// Starts a task and polls it once at once. Answers 0, dropping the future
// unpolled, once tasks are shut down or the thread's state is gone.
TaskId spawn(std::unique_ptr<Future> future);

template <class F>
    requires std::is_invocable_r_v<Poll, F&, Context&>
TaskId spawn(F body) {
    return spawn(make_future(std::move(body)));
}

// Polls the task; a task that wakes itself during its poll is polled again at once.
void poll(TaskId id);

// Drops the task; a task being polled is dropped when that poll ends pending.
void cancel(TaskId id);

// Drops every task and refuses further spawns; runs once per thread.
void shutdown();

// Whether the id names a task that has not finished.
bool is_live(TaskId id);

// The reactive runtime's spawn hook: spawns a task and answers the one-shot
// that cancels it. The run step installs it with `install_task_spawner`.
class TaskSpawner final {
public:
    OnceFn<void()> spawn(std::unique_ptr<Future> future) const;
};

void install_task_spawner();

} // namespace task

} // namespace kuv
