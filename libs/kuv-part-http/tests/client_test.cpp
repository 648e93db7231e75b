/*
 * Checks what a built client settles on: its cookie choice, its registry, its configuration and
 * the transport a request resolves to. No request is sent; the tests read the client's accessors
 * or call resolve_for_request and look at the copy it returns. An idle transport with adjustable
 * capabilities takes the place of the network, and a factory hands out such transports while
 * noting the option in each configuration. A transport given to the builder leaves the client
 * without a registry, while a client based on a registry gets its transport from the registry's
 * factory.
 */
#include <kuv/part-http/client.hpp>
#include <kuv/part-http/curl_transport.hpp>

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace kuv::http;

// A transport that never answers, with chosen capabilities.
class IdleTransport final : public Transport {
public:
    explicit IdleTransport(TransportCapabilities capabilities = {}) : m_capabilities(capabilities) {}
    NetworkStatus network_status() override { return {}; }
    TransportCapabilities capabilities() override { return m_capabilities; }
    // Lets a test change what the transport reports after a client was built on it.
    void set_capabilities(TransportCapabilities capabilities) { m_capabilities = capabilities; }
    // Drops the request and the sink, so no event is ever reported, and the caller gets a null
    // handle.
    std::shared_ptr<TransferHandle> start(PreparedRequest, EventSink) override { return nullptr; }
    std::shared_ptr<WebSocketHandle> open_websocket(PreparedRequest, WebSocketSink) override { return nullptr; }

private:
    TransportCapabilities m_capabilities;
};

// The length of options counts the calls to make, and made keeps the latest transport so that a
// test can compare it by identity.
class RecordingFactory final : public TransportFactory {
public:
    std::shared_ptr<Transport> make(const TransportConfig& config) override {
        options.push_back(config.transport_option);
        return made = std::make_shared<IdleTransport>();
    }
    std::vector<std::uint32_t> options;
    std::shared_ptr<Transport> made;
};

// Gives null for the Automatic and Disabled choices too, so a non-null result also proves that the
// client's choice is a jar.
std::shared_ptr<CookieJar> jar_of(const Client& client) {
    const auto* jar = std::get_if<cookie_choice::Jar>(&client.cookies());
    return jar ? jar->jar : nullptr;
}

TEST(Client, DefaultClientsKeepTheirOwnJarAndJoinTheProcessRegistry) {
    const auto first = Client::builder().build();
    const auto second = Client::builder().build();
    ASSERT_NE(jar_of(*first), nullptr);
    EXPECT_NE(jar_of(*first), jar_of(*second));
    EXPECT_EQ(first->registry(), TransferRegistry::shared());
    EXPECT_TRUE(first->transport_config().transport_flag) << "carried inverted";
    EXPECT_EQ(first->transport_config().redirect_policy.limit, 10u);
    EXPECT_EQ(first->decision_timeout(), std::chrono::seconds(120));
    // Compared with a fresh libcurl transport instead of a fixed list, so the test holds whatever
    // the installed libcurl can do.
    EXPECT_EQ(first->capabilities(), CurlTransport::create({})->capabilities());
}

TEST(Client, GlobalClientIsBuiltOnceWithoutCookies) {
    // Each thread writes its own element and the join comes before the reads, so the threads race
    // only inside Client::global().
    const Client* seen[2] = {};
    std::thread other([&] { seen[0] = Client::global().get(); });
    seen[1] = Client::global().get();
    other.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_TRUE(std::holds_alternative<cookie_choice::Disabled>(Client::global()->cookies()));
    EXPECT_FALSE(Client::global()->transport_config().transport_flag);
    EXPECT_EQ(Client::global()->registry(), Client::shared());
}

// The choice is settled at build time. A transport without own_cookies turns Automatic into a jar;
// one that reports it leaves Automatic in place and sets transport_keeps_cookies.
TEST(Client, AutomaticCookiesBecomeAJarUnlessTheTransportKeepsThem) {
    const auto over_curl = Client::builder().cookies(cookie_choice::Automatic{}).build();
    EXPECT_NE(jar_of(*over_curl), nullptr);
    EXPECT_FALSE(over_curl->transport_config().transport_keeps_cookies);

    TransportCapabilities keeps;
    keeps.flags[TransportCapabilities::own_cookies] = 1;
    const auto keeping = Client::builder()
                             .cookies(cookie_choice::Automatic{})
                             .transport(std::make_shared<IdleTransport>(keeps))
                             .build();
    EXPECT_TRUE(std::holds_alternative<cookie_choice::Automatic>(keeping->cookies()));
    EXPECT_TRUE(keeping->transport_config().transport_keeps_cookies);

    const auto disabled = Client::builder().cookies(cookie_choice::Disabled{}).build();
    EXPECT_TRUE(std::holds_alternative<cookie_choice::Disabled>(disabled->cookies()));
}

TEST(Client, GivenTransportIsUsedThroughARecordingWrapper) {
    auto transport = std::make_shared<IdleTransport>();
    const auto client = Client::builder().transport(transport).build();
    EXPECT_EQ(client->registry(), nullptr);
    const auto resolved = client->resolve_for_request(Request("https://example.org/"));
    // The cast gives null if the transport is not wrapped, and inner() must then be the very
    // object handed to the builder.
    const auto recording = std::dynamic_pointer_cast<RecordingTransport>(resolved->transport());
    ASSERT_NE(recording, nullptr);
    EXPECT_EQ(recording->inner(), transport);
    EXPECT_EQ(resolved->clock(), nullptr);
}

TEST(Client, RegistryProvidesTheTransportOfEachRequest) {
    auto registry = TransferRegistry::create();
    auto factory = std::make_shared<RecordingFactory>();
    registry->set_factory(factory);
    // Only this client sets the option. The other one resolves no request, so it never reaches the
    // factory and the recorded list stays at the single 7.
    const auto client = Client::builder().based_on(registry).transport_option(7).build();
    const auto other = Client::builder().based_on(registry).build();
    EXPECT_EQ(client->registry(), other->registry());

    const auto first = client->resolve_for_request(Request("https://example.org/a"));
    const auto second = client->resolve_for_request(Request("https://example.org/b"));
    EXPECT_EQ(factory->options, std::vector<std::uint32_t>{7}) << "made once per generation, with the client's config";
    EXPECT_EQ(std::dynamic_pointer_cast<RecordingTransport>(second->transport())->inner(), factory->made);
    // Resolving returns a copy that carries the registry's transport; the client it came from
    // keeps its own.
    EXPECT_NE(first->transport(), client->transport());
}

TEST(Client, ResolvedCopyWhoseTransportDropsCookieKeepingUsesTheSpareJar) {
    TransportCapabilities keeps;
    keeps.flags[TransportCapabilities::own_cookies] = 1;
    auto transport = std::make_shared<IdleTransport>(keeps);
    const auto client = Client::builder().cookies(cookie_choice::Automatic{}).transport(transport).build();
    EXPECT_TRUE(std::holds_alternative<cookie_choice::Automatic>(
        client->resolve_for_request(Request("https://example.org/"))->cookies()));

    // The transport stops keeping cookies after the build, so the capability has to be read again
    // at each resolve. Were it fixed at build time, the cookies would be kept by nobody.
    transport->set_capabilities({});
    const auto first = client->resolve_for_request(Request("https://example.org/"));
    const auto second = client->resolve_for_request(Request("https://example.org/"));
    ASSERT_NE(jar_of(*first), nullptr);
    // A new jar for each resolve would lose the cookies of one request before the next.
    EXPECT_EQ(jar_of(*first), jar_of(*second)) << "one spare jar per client";
}

}  // namespace
