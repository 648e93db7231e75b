/*
 * Starts detached pthreads and contains what their bodies throw. The name and body travel in one
 * heap block, which the starter owns until the thread exists and the new thread frees when its
 * body ends.
 */
#include <kuv/async/worker_thread.hpp>

#include <kuv/base/log.hpp>

#include <pthread.h>

#include <exception>
#include <memory>

namespace kuv::async {
namespace {

struct ThreadStart {
    std::string name;
    OnceFn<void()> body;
};

// Takes the block by reference so the name is still there for the log after the body has run.
void run_guarded(ThreadStart& start) noexcept {
    try {
        std::move(start.body)();
    } catch (const std::exception& e) {
        log::error("kuv_async", "thread {} ended by a panic: {}", start.name, e.what());
    } catch (...) {
        log::error("kuv_async", "thread {} ended by a panic", start.name);
    }
}

extern "C" void* thread_entry(void* argument) {
    const std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(argument));
    // Linux rejects a longer name outright instead of cutting it, so it is cut here.
    pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
    run_guarded(*start);
    return nullptr;
}

}  // namespace

std::expected<void, std::error_code> start_worker_thread(std::string name, OnceFn<void()> body) {
    auto start = std::make_unique<ThreadStart>(ThreadStart{std::move(name), std::move(body)});
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, worker_stack_size);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int result = pthread_create(&thread, &attributes, thread_entry, start.get());
    pthread_attr_destroy(&attributes);
    // `pthread_create` returns its error code and leaves `errno` alone; `start` still owns the
    // body here and drops it.
    if (result != 0) return std::unexpected(std::error_code(result, std::system_category()));
    // The thread may already have freed the block, so only the pointer is given up, never read
    // through.
    start.release();  // owned by the thread now
    return {};
}

}  // namespace kuv::async
