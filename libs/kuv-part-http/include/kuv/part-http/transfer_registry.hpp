// The state that HTTP clients share: the activity log, an optional transport
// factory with its generation, and an optional simulation. For each request
// the registry picks the transport: the simulation when it takes the request,
// else the client's own transport, made once per generation and cached.
// Whatever it picks comes wrapped in a `RecordingTransport`.
#pragma once

#include <kuv/part-http/activity_log.hpp>
#include <kuv/part-http/clock.hpp>
#include <kuv/part-http/recording_transport.hpp>
#include <kuv/part-http/simulation.hpp>

#include <functional>
#include <memory>
#include <mutex>

namespace kuv::http {

struct TransportConfig;

class TransportFactory {
public:
    virtual ~TransportFactory() = default;
    virtual std::shared_ptr<Transport> make(const TransportConfig& config) = 0;
};

// A client's cached transport and the generation it was made for.
struct TransportCache {
    std::mutex mutex;
    std::shared_ptr<Transport> transport;
    std::uint64_t generation = 0;
};

// What a client needs to make its transport without a factory.
struct ClientTransportSource {
    TransportCache& cache;
    const TransportConfig& config;
    std::function<std::shared_ptr<Transport>()> make_default;
};

struct TransportChoice {
    std::shared_ptr<RecordingTransport> transport;
    std::shared_ptr<Clock> clock;  // the simulation's clock; none for a real transport
};

class TransferRegistry final {
public:
    static std::shared_ptr<TransferRegistry> create();
    // The process-wide registry, made on first use.
    static std::shared_ptr<TransferRegistry> shared();

    const std::shared_ptr<ActivityLog>& log() const noexcept { return m_log; }

    void set_factory(std::shared_ptr<TransportFactory> factory);  // starts a new generation
    void set_simulation(std::shared_ptr<Simulation> simulation);
    std::uint64_t generation() const;

    TransportChoice choose(std::string_view method, std::string_view url, const ClientTransportSource& client);
    std::shared_ptr<Transport> transport_for_client(const ClientTransportSource& client);

private:
    TransferRegistry() : m_log(ActivityLog::create()) {}

    const std::shared_ptr<ActivityLog> m_log;
    mutable std::mutex m_mutex;
    std::shared_ptr<TransportFactory> m_factory;
    std::uint64_t m_generation = 0;
    std::shared_ptr<Simulation> m_simulation;
};

}  // namespace kuv::http
