/*
 * Decides for each request which transport carries it: a simulation that claims the method and URL
 * comes first, otherwise the client's own transport, built by the installed factory or by the
 * client's default. Either one is wrapped in a RecordingTransport that is given the registry's
 * log. Client transports are cached in the client and tagged with a generation number, which a
 * factory change raises. The registry's lock covers only its own fields and is not held during
 * calls into simulations or factories.
 */
#include <kuv/part-http/transfer_registry.hpp>

namespace kuv::http {

std::shared_ptr<TransferRegistry> TransferRegistry::create() {
    return std::shared_ptr<TransferRegistry>(new TransferRegistry);
}

std::shared_ptr<TransferRegistry> TransferRegistry::shared() {
    // Stamped after the process-wide log, whose creation takes the base instant first.
    static const auto* registry = [] {
        ActivityLog::process_wide();
        // Never deleted, so the registry outlasts static destructors that may still use it.
        return new std::shared_ptr<TransferRegistry>(create());
    }();
    return *registry;
}

void TransferRegistry::set_factory(std::shared_ptr<TransportFactory> factory) {
    std::lock_guard lock(m_mutex);
    m_factory = std::move(factory);
    // Outdates transports cached under an earlier number; transport_for_client replaces them on
    // their next use.
    ++m_generation;
}

void TransferRegistry::set_simulation(std::shared_ptr<Simulation> simulation) {
    std::lock_guard lock(m_mutex);
    m_simulation = std::move(simulation);
}

std::uint64_t TransferRegistry::generation() const {
    std::lock_guard lock(m_mutex);
    return m_generation;
}

TransportChoice TransferRegistry::choose(std::string_view method, std::string_view url,
                                         const ClientTransportSource& client) {
    std::shared_ptr<Simulation> simulation;
    {
        std::lock_guard lock(m_mutex);
        simulation = m_simulation;
    }
    // `handles` runs the caller's matchers: no lock held.
    if (simulation && simulation->handles(method, url)) {
        // Taken before the move below leaves `simulation` null.
        auto clock = simulation->clock();
        auto transport = std::make_shared<SimulatedTransport>(std::move(simulation));
        return {std::make_shared<RecordingTransport>(std::move(transport), m_log, true), std::move(clock)};
    }
    return {std::make_shared<RecordingTransport>(transport_for_client(client), m_log, false), nullptr};
}

std::shared_ptr<Transport> TransferRegistry::transport_for_client(const ClientTransportSource& client) {
    std::shared_ptr<TransportFactory> factory;
    std::uint64_t generation;
    {
        // Read together: if set_factory ran in between, a transport from the old factory could be
        // cached under the new number and stay in use.
        std::lock_guard lock(m_mutex);
        factory = m_factory;
        generation = m_generation;
    }
    {
        std::lock_guard lock(client.cache.mutex);
        if (client.cache.transport && client.cache.generation == generation) return client.cache.transport;
    }
    // Made with no lock held; two racing misses may both make one, the last stored stays.
    auto transport = factory ? factory->make(client.config) : client.make_default();
    std::lock_guard lock(client.cache.mutex);
    client.cache.transport = transport;
    client.cache.generation = generation;
    return transport;
}

}  // namespace kuv::http
