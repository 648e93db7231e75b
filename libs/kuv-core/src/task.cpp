#include <kuv/base/borrow_cell.hpp>
#include <kuv/base/cleanup.hpp>
#include <kuv/base/log.hpp>
#include <kuv/base/thread_slot.hpp>
#include <kuv/core/task.hpp>
#include <kuv/reactive/poster.hpp>
#include <kuv/reactive/runtime.hpp>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace kuv {

void Waker::wake() const {
    post_to_main([task = m_task] { task::poll(task); });
}

namespace task {
namespace {

// The thread's tasks and the ones woken while they were being polled.
struct TaskState {
    BorrowCell<std::unordered_map<TaskId, std::unique_ptr<Future>>> tasks{{}, "kuv: task table already in use"};
    BorrowCell<std::vector<TaskId>> woken{{}, "kuv: woken task list already in use"};
    TaskId next_task = 1;
    bool tasks_closed = false;
};

constinit thread_local ThreadSlot<TaskState> t_tasks{"kuv: tasks used during or after their thread's teardown"};

// The accessors hold one cell for one step only: futures are polled and
// dropped with no cell held.

TaskState* live_tasks() { return t_tasks.if_alive(); }

// A future dropped at shutdown whose destructor throws is contained, so the
// remaining futures are still dropped.
void drop_contained(std::unique_ptr<Future> future) {
    Future* raw = future.release();
    try {
        delete raw;
    } catch (...) {
        log::warn("kuv_core::present", "an async task panicked during shutdown; continuing task cleanup");
        reset_transient_state();
    }
}

std::unique_ptr<Future> insert_task(TaskState& record, TaskId id, std::unique_ptr<Future> future) {
    auto tasks = record.tasks.borrow();
    auto& slot = (*tasks)[id];
    return std::exchange(slot, std::move(future));
}

std::unique_ptr<Future> take_task(TaskState& record, TaskId id) {
    auto tasks = record.tasks.borrow();
    auto found = tasks->find(id);
    return found == tasks->end() ? nullptr : std::move(found->second);
}

bool has_task(TaskState& record, TaskId id) { return record.tasks.borrow()->contains(id); }

std::unique_ptr<Future> remove_task(TaskState& record, TaskId id) {
    auto tasks = record.tasks.borrow();
    auto found = tasks->find(id);
    if (found == tasks->end()) return nullptr;
    auto future = std::move(found->second);
    tasks->erase(found);
    return future;
}

// The future back into its entry; handed back when the entry is gone.
std::unique_ptr<Future> restore_task(TaskState& record, TaskId id, std::unique_ptr<Future> future) {
    auto tasks = record.tasks.borrow();
    auto found = tasks->find(id);
    if (found == tasks->end()) return future;
    return std::exchange(found->second, std::move(future));
}

bool take_wake(TaskState& record, TaskId id) {
    auto woken = record.woken.borrow();
    return std::erase(*woken, id) > 0;
}

} // namespace

TaskId spawn(std::unique_ptr<Future> future) {
    auto* record = live_tasks();
    if (!record || record->tasks_closed) return 0;
    const TaskId id = record->next_task++;
    auto previous = insert_task(*record, id, std::move(future));
    previous.reset();
    poll(id);
    return id;
}

void poll(TaskId id) {
    auto* record = live_tasks();
    if (!record || record->tasks_closed) return;
    auto future = take_task(*record, id);
    if (!future) {
        // Woken from inside its own poll: the running poll polls again.
        if (has_task(*record, id)) record->woken.borrow()->push_back(id);
        return;
    }
    const Waker waker(id);
    Context cx(waker);
    // Forgets a task whose poll threw, so its entry does not stay "being polled".
    Cleanup forget = [record, id] {
        auto forgotten = remove_task(*record, id);
        take_wake(*record, id);
    };
    for (;;) {
        if (future->poll(cx) == Poll::Ready) {
            std::move(forget).cancel();
            auto entry = remove_task(*record, id);
            take_wake(*record, id);
            return;
        }
        if (!take_wake(*record, id)) break;
    }
    std::move(forget).cancel();
    auto dropped = restore_task(*record, id, std::move(future));
}

void cancel(TaskId id) {
    auto* record = live_tasks();
    if (!record) return;
    auto dropped = remove_task(*record, id);
}

void shutdown() {
    auto* record = live_tasks();
    if (!record || record->tasks_closed) return;
    record->tasks_closed = true;
    std::unordered_map<TaskId, std::unique_ptr<Future>> taken;
    std::swap(taken, *record->tasks.borrow());
    record->woken.borrow()->clear();
    // Dropped one at a time with no cell held: a future's destructor may
    // reach back into the task layer.
    while (!taken.empty()) drop_contained(std::move(taken.extract(taken.begin()).mapped()));
}

bool is_live(TaskId id) {
    auto* record = live_tasks();
    return record && has_task(*record, id);
}

OnceFn<void()> TaskSpawner::spawn(std::unique_ptr<Future> future) const {
    return [id = task::spawn(std::move(future))] { cancel(id); };
}

void install_task_spawner() { kuv::install_task_spawner(std::make_shared<TaskSpawner>()); }

} // namespace task
} // namespace kuv
