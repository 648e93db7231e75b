// The memory watch of one connection: a thread that writes a memory sample
// line every interval, and one last line when it is stopped.
#pragma once

#include "../lib/connection.hpp"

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
    MemorySampler(Connection& connection, std::chrono::milliseconds interval);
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
