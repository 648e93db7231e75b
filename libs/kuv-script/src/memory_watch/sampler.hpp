// The memory watch of one connection: a thread that writes a memory sample
// line every interval, and one last line when it is stopped.
#pragma once

#include "../lib/connection.hpp"

#include <kuv/script/engine.hpp>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace kuv::script::detail {

// Writes one sample line; false when the write failed.
bool memory_watch_tick(Connection& connection);

class MemorySampler final {
public:
    // Throws the fatal error "failed to spawn thread" when `start_thread` is refused one.
    MemorySampler(Connection& connection, std::chrono::milliseconds interval, const ThreadStarter& start_thread);
    // Stops the thread and waits for its last sample.
    ~MemorySampler();
    MemorySampler(const MemorySampler&) = delete;
    MemorySampler& operator=(const MemorySampler&) = delete;

private:
    void run(Connection& connection, std::chrono::milliseconds interval);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace kuv::script::detail
