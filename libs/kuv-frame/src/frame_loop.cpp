#include "frame_state.hpp"

#include <kuv/base/cleanup.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/signal.hpp>

#include <exception>

namespace kuv::frame {
namespace {

// Runs one listed subscription. A handler that throws is finished first, so
// a failing animation does not fail again on every frame.
void step(TickEntry& entry, const FrameEvent& event) {
    const auto timing = tick_info(entry.node, entry.generation, event.time, event.deadline);
    if (timing) {
        bool finished = true;
        try {
            finished = entry.handler->run(*timing);
        } catch (...) {
            finish_subscription(entry.node, entry.generation);
            throw;
        }
        if (finished) finish_subscription(entry.node, entry.generation);
    }
    entry.handler.reset();
}

} // namespace

bool FrameHandler::run(const FrameTiming& timing) {
    if (m_running) return true;
    m_running = true;
    Cleanup done = [this] { m_running = false; };
    return m_body(timing);
}

void install_scheduler(std::shared_ptr<FrameScheduler> scheduler) {
    auto previous = std::exchange(detail::frame_state().records.borrow()->scheduler, std::move(scheduler));
    // `previous` goes after the record was released.
}

bool scheduler_installed() { return detail::frame_state().records.borrow()->scheduler != nullptr; }

void subscribe(NodeId node, NodeId window, std::shared_ptr<FrameHandler> handler) {
    std::optional<detail::FrameSubscription> replaced;
    {
        auto state = detail::frame_state().records.borrow();
        auto& subscription = state->subscriptions[node];
        replaced = std::exchange(subscription, detail::FrameSubscription{window, std::move(handler)});
        subscription.generation = replaced->generation + 1;
    }
    replaced.reset();
    request(window);
}

void request(NodeId window) {
    auto wanted = request_frame(window);
    if (!wanted) return;
    auto handle = wanted->scheduler->schedule(
        window, [window, generation = wanted->generation](const FrameEvent& event) { tick(window, generation, event); });
    store_tick_handle(window, std::move(handle));
}

void tick(NodeId window, std::uint64_t generation, const FrameEvent& event) {
    auto entries = begin_tick(window, generation, event.time);
    // A failure still ends the tick, so the window can tick again; it then
    // goes on to the toolkit's callback boundary.
    std::exception_ptr failure;
    try {
        batch([&] {
            for (auto& entry : entries) step(entry, event);
        });
        drain_effects_unbatched();
    } catch (...) {
        failure = std::current_exception();
    }
    entries.clear();
    end_tick(window);
    release_if_idle(window);  // dropping the handle withdraws the pending tick
    request(window);
    if (failure) std::rethrow_exception(failure);
}

void suspend(bool suspended) {
    for (const auto window : set_suspended(suspended)) {
        release_if_idle(window);
        request(window);
    }
}

} // namespace kuv::frame
