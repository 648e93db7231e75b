/*
 * Checks how the registry picks a transport for a request and what comes with the choice. Each
 * test calls choose() with a method, a URL and the client's own source: a cache, a configuration
 * and a function that makes a default transport. A simulation that handles the URL wins; otherwise
 * a factory, if one is set, or the client's default supplies the transport. The fixture counts the
 * defaults made, and the factory notes the options it was given, so a test can tell which path was
 * taken.
 */
#include <kuv/part-http/transfer_registry.hpp>
#include <kuv/part-http/transport_config.hpp>

#include "simulation_support.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kuv::http;

// A transport that never answers: enough to tell which one was chosen.
class IdleTransport final : public Transport {
public:
    NetworkStatus network_status() override { return {}; }
    TransportCapabilities capabilities() override { return {}; }
    // A null handle is enough, because the tests start a transfer only through the simulated
    // transport.
    std::shared_ptr<TransferHandle> start(PreparedRequest, EventSink) override { return nullptr; }
    std::shared_ptr<WebSocketHandle> open_websocket(PreparedRequest, WebSocketSink) override { return nullptr; }
};

class NamedFactory final : public TransportFactory {
public:
    std::shared_ptr<Transport> make(const TransportConfig& config) override {
        // Noted so that a test can see that the client's own configuration reached the factory.
        seen.push_back(config.transport_option);
        return std::make_shared<IdleTransport>();
    }
    std::vector<std::uint32_t> seen;
};

class TransferRegistryTest : public ::testing::Test {
protected:
    // Names the same cache on each call, which lets two choices share one transport. The lambda
    // counts through the fixture's this pointer, so the source must not be used after the fixture
    // is gone.
    ClientTransportSource client() {
        return {cache, config, [this] {
                    ++defaults_made;
                    return std::make_shared<IdleTransport>();
                }};
    }

    std::shared_ptr<TransferRegistry> registry = TransferRegistry::create();
    TransportCache cache;
    TransportConfig config = [] {
        TransportConfig made;
        made.transport_option = 7;
        return made;
    }();
    int defaults_made = 0;
};

TEST_F(TransferRegistryTest, ReusesTheClientsTransportWithinAGeneration) {
    const auto first = registry->choose("GET", "https://a/", client());
    const auto second = registry->choose("GET", "https://b/", client());
    EXPECT_EQ(defaults_made, 1);
    // Compares the transports inside, not the outer objects, so the check holds even if each
    // choice wraps the same transport anew.
    EXPECT_EQ(first.transport->inner(), second.transport->inner());
    EXPECT_EQ(first.clock, nullptr);
    EXPECT_FALSE(first.transport->is_simulated());

    auto factory = std::make_shared<NamedFactory>();
    // Setting a factory ends the reuse: the cache still belongs to the same client, yet the next
    // choice must come from the factory, called once with option 7.
    registry->set_factory(factory);
    const auto third = registry->choose("GET", "https://c/", client());
    EXPECT_NE(third.transport->inner(), first.transport->inner());
    EXPECT_EQ(factory->seen, std::vector<std::uint32_t>{7});
}

TEST_F(TransferRegistryTest, ASimulationTakesOnlyWhatItHandles) {
    auto clock = std::make_shared<kuv::http::testing::ManualClock>();
    auto simulation = Simulation::create(clock);
    simulation->add_http_route([](std::string_view, std::string_view url) { return url.starts_with("https://sim/"); },
                               [](const PreparedRequest&) -> ScriptedResult { return ScriptedResponse{}; });
    registry->set_simulation(simulation);

    const auto simulated = registry->choose("GET", "https://sim/x", client());
    EXPECT_TRUE(simulated.transport->is_simulated());
    EXPECT_EQ(simulated.clock, clock);
    // The client's default is made on demand: a simulated choice leaves the count at 0, and the
    // real one below raises it to 1.
    EXPECT_EQ(defaults_made, 0);

    const auto real = registry->choose("GET", "https://real/x", client());
    EXPECT_FALSE(real.transport->is_simulated());
    EXPECT_EQ(real.clock, nullptr);
    EXPECT_EQ(defaults_made, 1);

    // Transfers through either are entered into the registry's log.
    kuv::http::testing::Recorder<TransportEvent> events;
    auto handle = simulated.transport->start(kuv::http::testing::prepared("GET", "https://sim/x"), events.sink());
    // Two choices were made but one transfer started, so the single entry shows that starting is
    // logged and choosing is not.
    EXPECT_EQ(registry->log()->recent().size(), 1u);
}

// The shared registry keeps a log of its own, apart from the process-wide one.
TEST(TransferRegistry, TheProcessWideRegistryIsOne) {
    EXPECT_EQ(TransferRegistry::shared(), TransferRegistry::shared());
    EXPECT_NE(TransferRegistry::shared()->log(), ActivityLog::process_wide());
}

}  // namespace
