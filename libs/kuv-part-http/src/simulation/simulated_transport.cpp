/*
 * Connects the transport interface to a simulation: each HTTP request becomes a SimulatedExchange
 * and each WebSocket request a SimulatedWebSocket, all sharing one m_simulation. Network status is
 * read from the settings on every call, so a changed setting shows at the next query.
 */
#include <kuv/part-http/simulation.hpp>

#include "simulation/simulated_exchange.hpp"
#include "simulation/simulated_websocket.hpp"

namespace kuv::http {

NetworkStatus SimulatedTransport::network_status() {
    const auto settings = m_simulation->settings();
    return {settings.expensive, settings.constrained};
}

TransportCapabilities SimulatedTransport::capabilities() {
    return {{1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0}};
}

std::shared_ptr<TransferHandle> SimulatedTransport::start(PreparedRequest request, EventSink sink) {
    return detail::SimulatedExchange::start(m_simulation, std::move(request), std::move(sink));
}

std::shared_ptr<WebSocketHandle> SimulatedTransport::open_websocket(PreparedRequest request, WebSocketSink sink) {
    return detail::SimulatedWebSocket::open(m_simulation, std::move(request), std::move(sink));
}

}  // namespace kuv::http
