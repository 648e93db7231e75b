/*
 * Runs a thread that alternates between waiting out the interval and writing a sample, until it is
 * stopped or a write fails.
 */
#include "sampler.hpp"

#include <kuv/base/panic.hpp>
#include <kuv/script/memory.hpp>

#include <system_error>

namespace kuv::script::detail {

bool memory_watch_tick(Connection& connection) {
    Response sample = Response::success();
    sample.memory_sample = memory_sample();
    return connection.write_all(sample.to_line());
}

MemorySampler::MemorySampler(Connection& connection, std::chrono::milliseconds interval,
                             const ThreadStarter& start_thread) {
    try {
        m_thread = start_thread([this, &connection, interval] { run(connection, interval); });
    } catch (const std::system_error&) {
        throw Panic("failed to spawn thread");
    }
}

MemorySampler::~MemorySampler() {
    {
        // The flag changes under the mutex so that the wake-up cannot slip between the thread's
        // check and its wait.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void MemorySampler::run(Connection& connection, std::chrono::milliseconds interval) {
    for (;;) {
        bool stopped = false;
        {
            std::unique_lock lock(m_mutex);
            stopped = m_wake.wait_for(lock, interval, [this] { return m_stop; });
        }
        // The sample is written before stopped is examined, which gives the final line on
        // shutdown.
        if (!memory_watch_tick(connection) || stopped) return;
    }
}

}  // namespace kuv::script::detail
