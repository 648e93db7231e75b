// One HTTP exchange answered by a simulation. The handle given to the client
// holds the only strong reference; scheduled steps hold weak ones, so a
// released exchange ends every pending step without an event.
#pragma once

#include <kuv/part-http/simulation.hpp>

#include <deque>

namespace kuv::http::detail {

class SimulatedExchange final : public TransferHandle, public std::enable_shared_from_this<SimulatedExchange> {
public:
    static std::shared_ptr<SimulatedExchange> start(std::shared_ptr<Simulation> simulation, PreparedRequest request,
                                                    EventSink sink);

    void grant(std::uint32_t count) override;
    void answer_prompt(QueryReply, std::uint64_t) override {}
    void cancel() override { fail(error::Cancelled{}); }

    SimulatedExchange(std::shared_ptr<Simulation> simulation, std::string url, std::chrono::nanoseconds timeout,
                      EventSink sink, ScriptedResult prepared, std::uint64_t body_length);

private:
    void schedule(std::chrono::nanoseconds delay, void (SimulatedExchange::*step)());
    void advance();
    void pump();
    void watchdog();
    void fail(Error error);
    void deliver(TransportEvent event) const { (*m_sink)(std::move(event)); }

    const std::shared_ptr<Simulation> m_simulation;
    const std::string m_url;
    const std::chrono::nanoseconds m_timeout;
    const EventSink m_sink;
    const std::uint64_t m_body_length;

    std::mutex m_mutex;
    std::optional<ScriptedResult> m_prepared;
    std::optional<std::uint64_t> m_disconnect_after;
    std::uint64_t m_delivered = 0;
    std::deque<Bytes> m_queue;
    std::uint32_t m_credits = 0;
    bool m_head_delivered = false;
    bool m_finished = false;
    bool m_step_scheduled = true;
    std::chrono::nanoseconds m_last_activity{};
};

}  // namespace kuv::http::detail
