// A flow (a coroutine of awaits) run as a main-thread task: a wake of what it
// awaits, from any thread, polls the task again on the main thread.
//
//   kuv::task::spawn_flow(refresh(feed));
#pragma once

#include <kuv/async/flow.hpp>
#include <kuv/core/task.hpp>

namespace kuv::task {

inline TaskId spawn_flow(async::Flow<void> flow) {
    return spawn([flow = std::move(flow)](Context& cx) mutable {
        const Waker task = cx.waker();
        const async::Waker waker([task] { task.wake(); });
        return flow.poll(waker) ? Poll::Ready : Poll::Pending;
    });
}

}  // namespace kuv::task
