#include "core_state_private.hpp"

#include <kuv/core/task.hpp>
#include <kuv/reactive/poster.hpp>
#include <kuv/reactive/runtime.hpp>

#include <algorithm>

namespace kuv {

void Waker::wake() const {
    post_to_main([task = m_task] { task::poll(task); });
}

namespace task {
namespace {

using detail::PresentState;

// The accessors hold one cell for one step only: futures are polled and
// dropped with no cell held.

PresentState* live_present() {
    auto* core = detail::state_if_alive();
    return core ? &core->present : nullptr;
}

std::unique_ptr<Future> insert_task(PresentState& present, TaskId id, std::unique_ptr<Future> future) {
    auto tasks = present.tasks.borrow();
    auto& slot = (*tasks)[id];
    return std::exchange(slot, std::move(future));
}

std::unique_ptr<Future> take_task(PresentState& present, TaskId id) {
    auto tasks = present.tasks.borrow();
    auto found = tasks->find(id);
    return found == tasks->end() ? nullptr : std::move(found->second);
}

bool has_task(PresentState& present, TaskId id) { return present.tasks.borrow()->contains(id); }

std::unique_ptr<Future> remove_task(PresentState& present, TaskId id) {
    auto tasks = present.tasks.borrow();
    auto found = tasks->find(id);
    if (found == tasks->end()) return nullptr;
    auto future = std::move(found->second);
    tasks->erase(found);
    return future;
}

// The future back into its entry; handed back when the entry is gone.
std::unique_ptr<Future> restore_task(PresentState& present, TaskId id, std::unique_ptr<Future> future) {
    auto tasks = present.tasks.borrow();
    auto found = tasks->find(id);
    if (found == tasks->end()) return future;
    return std::exchange(found->second, std::move(future));
}

bool take_wake(PresentState& present, TaskId id) {
    auto woken = present.woken.borrow();
    return std::erase(*woken, id) > 0;
}

// Forgets a task whose poll threw, so its entry does not stay "being polled".
struct ForgetOnThrow {
    PresentState& present;
    TaskId id;
    bool armed = true;
    ~ForgetOnThrow() {
        if (!armed) return;
        auto forgotten = remove_task(present, id);
        take_wake(present, id);
    }
};

} // namespace

TaskId spawn(std::unique_ptr<Future> future) {
    auto* present = live_present();
    if (!present || present->tasks_closed) return 0;
    const TaskId id = present->next_task++;
    auto previous = insert_task(*present, id, std::move(future));
    previous.reset();
    poll(id);
    return id;
}

void poll(TaskId id) {
    auto* present = live_present();
    if (!present || present->tasks_closed) return;
    auto future = take_task(*present, id);
    if (!future) {
        // Woken from inside its own poll: the running poll polls again.
        if (has_task(*present, id)) present->woken.borrow()->push_back(id);
        return;
    }
    const Waker waker(id);
    Context cx(waker);
    ForgetOnThrow forget{*present, id};
    for (;;) {
        if (future->poll(cx) == Poll::Ready) {
            forget.armed = false;
            auto entry = remove_task(*present, id);
            take_wake(*present, id);
            return;
        }
        if (!take_wake(*present, id)) break;
    }
    forget.armed = false;
    auto dropped = restore_task(*present, id, std::move(future));
}

void cancel(TaskId id) {
    auto* present = live_present();
    if (!present) return;
    auto dropped = remove_task(*present, id);
}

void shutdown() {
    auto* present = live_present();
    if (!present || present->tasks_closed) return;
    present->tasks_closed = true;
    std::unordered_map<TaskId, std::unique_ptr<Future>> taken;
    std::swap(taken, *present->tasks.borrow());
    present->woken.borrow()->clear();
    // Dropped one at a time with no cell held: a future's destructor may
    // reach back into the task layer.
    while (!taken.empty()) taken.erase(taken.begin());
}

bool is_live(TaskId id) {
    auto* present = live_present();
    return present && has_task(*present, id);
}

OnceFn<void()> TaskSpawner::spawn(std::unique_ptr<Future> future) const {
    return [id = task::spawn(std::move(future))] { cancel(id); };
}

void install_task_spawner() { kuv::install_task_spawner(std::make_shared<TaskSpawner>()); }

} // namespace task
} // namespace kuv
