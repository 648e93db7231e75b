/*
 * Plays one HTTP request against scripted routes, with the simulation's clock supplying the
 * delays. start() settles the outcome at once and schedules two chains of steps: advance(), which
 * hands out the head, the chunks and the end, and watchdog(), which enforces the timeout. Chunks
 * flow only against credits given by grant(), and pump() schedules the next step when one is due.
 * m_mutex guards the changing state and is released before the sink is called, so the sink may
 * call back into the exchange.
 */
#include "simulation/simulated_exchange.hpp"

#include "simulation/connection_failure.hpp"
#include "simulation/durations.hpp"

#include <fmt/format.h>

#include <limits>
#include <numeric>

namespace kuv::http::detail {
namespace {

// A recorded failure wins before any matcher or responder runs. Otherwise the first matching route
// answers, and a request that no route matches gets an error naming its URL.
ScriptedResult prepare(const Simulation& simulation, const PreparedRequest& request, bool failed) {
    if (failed) return std::unexpected(connection_failure());
    for (const auto& route : simulation.http_routes()) {
        if (!(*route.matcher)(request.method, request.url)) continue;
        auto result = (*route.responder)(request);
        // Such responses have no body whatever the responder supplied, so the head later reports a
        // length of 0.
        if (result && (request.method == "HEAD" || result->status == 204 || result->status == 304)) {
            result->body.clear();
        }
        return result;
    }
    return std::unexpected(error::Io{fmt::format("unexpected HTTP request: {}", request.url)});
}

}  // namespace

SimulatedExchange::SimulatedExchange(std::shared_ptr<Simulation> simulation, std::string url,
                                     std::chrono::nanoseconds timeout, EventSink sink, ScriptedResult prepared,
                                     std::uint64_t body_length)
    : m_simulation(std::move(simulation)),
      m_url(std::move(url)),
      m_timeout(timeout),
      m_sink(std::move(sink)),
      m_body_length(body_length),
      m_prepared(std::move(prepared)),
      m_last_activity(m_simulation->clock()->now()) {}

// The attempt is recorded before a route is consulted, since the record decides whether it fails.
// Steps are scheduled only once make_shared has returned, because weak_from_this() is still empty
// during construction.
std::shared_ptr<SimulatedExchange> SimulatedExchange::start(std::shared_ptr<Simulation> simulation,
                                                            PreparedRequest request, EventSink sink) {
    const bool failed = simulation->record_attempt(request.method, request.url);
    auto prepared = prepare(*simulation, request, failed);
    // The first step waits for latency, upload time and the route's own delay together: 50 ms, 200
    // ms and 100 ms give 350 ms.
    auto delay = saturating_add(simulation->settings().latency, simulation->transfer_time(request.body_length()));
    if (prepared) delay = saturating_add(delay, prepared->delay);
    auto exchange = std::make_shared<SimulatedExchange>(std::move(simulation), std::move(request.url),
                                                        request.connect_timeout, std::move(sink), std::move(prepared),
                                                        request.body_length());
    exchange->schedule(delay, &SimulatedExchange::advance);
    exchange->schedule(exchange->m_timeout, &SimulatedExchange::watchdog);
    return exchange;
}

void SimulatedExchange::schedule(std::chrono::nanoseconds delay, void (SimulatedExchange::*step)()) {
    m_simulation->clock()->schedule(delay, [weak = weak_from_this(), step] {
        if (const auto self = weak.lock()) ((*self).*step)();
    });
}

void SimulatedExchange::advance() {
    {
        std::lock_guard lock(m_mutex);
        if (m_finished) return;
    }
    const auto settings = m_simulation->settings();
    if (settings.offline) return fail(connection_failure());
    // m_step_scheduled stays true through the recheck, so a grant() meanwhile cannot start a
    // second chain. The watchdog keeps counting during a pause.
    if (settings.paused) return schedule(Simulation::pause_recheck, &SimulatedExchange::advance);

    std::optional<TransportEvent> next;
    {
        std::lock_guard lock(m_mutex);
        m_step_scheduled = false;
        if (m_prepared) {
            auto prepared = std::move(*m_prepared);
            m_prepared.reset();
            if (!prepared) {
                m_finished = true;
                next = event::Failed{std::move(prepared.error())};
            } else if (prepared->disconnect_after == 0) {
                // With a limit of 0 the connection breaks before even the head is delivered.
                m_finished = true;
                next = event::Failed{connection_failure()};
            } else {
                m_disconnect_after = prepared->disconnect_after;
                const auto length = std::accumulate(prepared->body.begin(), prepared->body.end(), std::uint64_t{0},
                                                    [](std::uint64_t sum, const Bytes& chunk) { return sum + chunk.size(); });
                m_queue.assign(std::make_move_iterator(prepared->body.begin()), std::make_move_iterator(prepared->body.end()));
                m_head_delivered = true;
                next = event::Head{prepared->status, std::move(prepared->headers), m_url, length};
            }
        } else if (m_disconnect_after && *m_disconnect_after == m_delivered) {
            // Tested before the empty queue: with two chunks and a limit of 2, the second chunk is
            // followed by a failure, not by End. A limit above the chunk count is never reached,
            // and the exchange ends normally.
            m_queue.clear();
            m_finished = true;
            next = event::Failed{connection_failure()};
        } else if (m_queue.empty()) {
            m_finished = true;
            next = event::End{};
        } else if (m_credits > 0) {
            --m_credits;
            ++m_delivered;
            next = event::Chunk{std::move(m_queue.front())};
            m_queue.pop_front();
        }
    }
    if (!next) return;
    if (std::holds_alternative<event::Head>(*next) && m_body_length > 0) {
        deliver(event::UploadProgress{m_body_length, m_body_length});
    }
    {
        std::lock_guard lock(m_mutex);
        m_last_activity = m_simulation->clock()->now();
    }
    deliver(std::move(*next));
    pump();
}

void SimulatedExchange::pump() {
    // Read before the exchange lock: the two locks are never held together.
    const auto bandwidth = m_simulation->settings().bandwidth;
    std::optional<std::chrono::nanoseconds> delay;
    {
        std::lock_guard lock(m_mutex);
        // One pending step at a time keeps the chunks in order. advance() calls pump() again after
        // each event, so a request turned away here is picked up then.
        if (m_finished || m_step_scheduled || !m_head_delivered) return;
        if (m_queue.empty()) {
            delay = std::chrono::nanoseconds::zero();  // End, or the scripted disconnect
        } else if (m_credits > 0) {
            delay = Simulation::transfer_time(m_queue.front().size(), bandwidth);
        }
        if (delay) m_step_scheduled = true;
    }
    if (delay) schedule(*delay, &SimulatedExchange::advance);
}

void SimulatedExchange::grant(std::uint32_t count) {
    {
        std::lock_guard lock(m_mutex);
        // Credits stop at the type's maximum; a wrapped sum would leave the client with almost
        // none.
        const auto room = std::numeric_limits<std::uint32_t>::max() - m_credits;
        m_credits += std::min(count, room);
    }
    pump();
}

// Limits the time since the last event, not the total. With a 30 s timeout and an event at 20 s,
// the check at 30 s sees 10 s elapsed and comes back 20 s later, at 50 s.
void SimulatedExchange::watchdog() {
    std::chrono::nanoseconds elapsed;
    {
        std::lock_guard lock(m_mutex);
        if (m_finished) return;
        elapsed = std::max(std::chrono::nanoseconds::zero(), m_simulation->clock()->now() - m_last_activity);
    }
    if (elapsed >= m_timeout) return fail(error::Timeout{});
    schedule(m_timeout - elapsed, &SimulatedExchange::watchdog);
}

void SimulatedExchange::fail(Error error) {
    {
        std::lock_guard lock(m_mutex);
        // The first terminal outcome wins: a cancel() after End, or a timeout after a failure,
        // changes nothing and sends no second event.
        if (m_finished) return;
        m_finished = true;
        m_queue.clear();
        m_prepared.reset();
    }
    deliver(event::Failed{std::move(error)});
}

}  // namespace kuv::http::detail
