// Collects a transfer's events from the transport's thread and lets a test
// wait for them.
#pragma once

#include <kuv/part-http/transport.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace kuv::http::testing {

// m_mutex guards m_events between the transport's thread and the test's. The sink holds a bare
// pointer to the recorder, which must therefore outlive the transfers that use it.
class EventRecorder {
public:
    EventSink sink() {
        return std::make_shared<const std::function<void(TransportEvent)>>([this](TransportEvent event) {
            std::lock_guard lock(m_mutex);
            m_events.push_back(std::move(event));
            m_changed.notify_all();
        });
    }

    // Waits (generously: the machine may be loaded) until `done` holds for the events.
    bool wait_until(const std::function<bool(const std::vector<TransportEvent>&)>& done) {
        // `done` runs with the mutex held, so it must not call events(), all() or body(), which
        // would lock it again and hang; the static count() is fine. The result is false if 20
        // seconds pass first.
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return done(m_events); });
    }
    // Looks at the last event alone, so it relies on nothing following End or Failed.
    bool wait_for_end() {
        return wait_until([](const auto& events) {
            return !events.empty() &&
                   (std::holds_alternative<event::End>(events.back()) ||
                    std::holds_alternative<event::Failed>(events.back()));
        });
    }
    template <class Kind>
    bool wait_for() {
        return wait_until([](const auto& events) { return count<Kind>(events) > 0; });
    }

    // Returns a copy, so the caller can read it while more events arrive.
    std::vector<TransportEvent> events() {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

    template <class Kind>
    static std::size_t count(const std::vector<TransportEvent>& events) {
        return static_cast<std::size_t>(
            std::ranges::count_if(events, [](const auto& event) { return std::holds_alternative<Kind>(event); }));
    }
    template <class Kind>
    std::vector<Kind> all() {
        std::vector<Kind> found;
        for (const auto& event : events())
            if (const auto* kind = std::get_if<Kind>(&event)) found.push_back(*kind);
        return found;
    }
    // Joins the chunks received so far, in order of arrival; wait for the end first to get the
    // whole body.
    std::string body() {
        std::string text;
        for (const auto& chunk : all<event::Chunk>()) text.append(chunk.bytes.begin(), chunk.bytes.end());
        return text;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<TransportEvent> m_events;
};

}  // namespace kuv::http::testing
