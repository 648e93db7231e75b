/*
 * Plays the display's part for tests: scheduled callbacks wait in the thread's callback table, and
 * firing one runs it by its id. Requests are appended and not erased, so an index stays valid.
 */
#include <kuv/frame/testing/headless_frame_scheduler.hpp>

#include <algorithm>

namespace kuv::testing {

frame::TickHandle HeadlessFrameScheduler::schedule(NodeId window, frame::TickCallback tick) {
    const auto id = frame::register_tick_callback(std::move(tick));
    const auto index = m_requests->size();
    m_requests->push_back({window, id});
    // The weak pointer lets a handle outlive the scheduler: it then marks nothing but still clears
    // its callback.
    return frame::TickHandle([requests = std::weak_ptr(m_requests), index, id] {
        if (const auto list = requests.lock(); list && !(*list)[index].fired) (*list)[index].withdrawn = true;
        frame::clear_tick_callback(id);
    });
}

std::size_t HeadlessFrameScheduler::pending() const {
    return static_cast<std::size_t>(
        std::ranges::count_if(*m_requests, [](const Request& request) { return !request.fired && !request.withdrawn; }));
}

void HeadlessFrameScheduler::fire(std::size_t index, FrameEvent event) {
    auto& request = m_requests->at(index);
    // Set first, since the tick may drop this handle, which would otherwise count as withdrawn.
    request.fired = true;
    frame::fire_tick_callback(request.id, event);
}

void HeadlessFrameScheduler::fire_latest(double time) { fire(m_requests->size() - 1, FrameEvent{std::nullopt, time}); }

} // namespace kuv::testing
