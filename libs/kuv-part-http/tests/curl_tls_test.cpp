// The libcurl transport over TLS, against a server whose certificate comes
// from a test authority made at run time.
#include <kuv/part-http/client.hpp>
#include <kuv/part-http/curl_transport.hpp>

#include "event_recorder.hpp"
#include "peer_process.hpp"
#include "test_authority.hpp"
#include "wait_for.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kuv::http;
using kuv::http::testing::EventRecorder;
using kuv::http::testing::PeerProcess;
using kuv::http::testing::TestAuthority;
using kuv::http::testing::wait_for;

// Sends HTTPS requests to a Python peer on loopback and checks when its certificate is accepted
// and which redirects are followed. The authority and the peer are costly to start, so the whole
// suite shares them, while each test has its own recorder. The peer runs on certificate files of
// the authority, so the authority is made first and deleted last. The first two tests use the
// transport directly through get(); the redirect test goes through a Client.
class CurlTlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        authority = new TestAuthority;
        // Without certificates the server pointer stays null. SetUp then stops at its first
        // assertion, before it would dereference that pointer.
        if (authority->is_made())
            server = new PeerProcess({"python3", KUV_HTTP_PEER_SCRIPT, "--cert", authority->server_certificate(),
                                      "--key", authority->server_key()});
    }
    static void TearDownTestSuite() {
        delete std::exchange(server, nullptr);
        delete std::exchange(authority, nullptr);
    }

    void SetUp() override {
        ASSERT_TRUE(authority->is_made()) << "openssl could not make the test certificates";
        ASSERT_NE(server->port(), 0) << "the HTTPS peer did not start";
    }

    std::vector<TransportEvent> get(const TransportConfig& config) {
        PreparedRequest request;
        request.method = "GET";
        request.url = fmt::format("https://127.0.0.1:{}/bytes/64", server->port());
        request.connect_timeout = std::chrono::seconds(10);
        auto handle = CurlTransport::create(config)->start(std::move(request), recorder.sink());
        // Body chunks are delivered only against credit, so without this grant the 64 bytes would
        // never arrive and the wait below would fail.
        handle->grant(100);
        EXPECT_TRUE(recorder.wait_for_end());
        return recorder.events();
    }

    static inline TestAuthority* authority = nullptr;
    static inline PeerProcess* server = nullptr;
    EventRecorder recorder;
};

TEST_F(CurlTlsTest, TrustsTheServerThroughTheGivenAuthority) {
    TransportConfig config;
    config.ca_file = authority->ca_file();
    const auto events = get(config);
    ASSERT_TRUE(std::holds_alternative<event::End>(events.back()));
    EXPECT_EQ(std::get<event::Head>(events.front()).status, 200);
    EXPECT_EQ(recorder.body(), std::string(64, 'x'));
    // at(0) throws if no metrics came, where operator[] would be undefined behaviour.
    EXPECT_TRUE(recorder.all<event::Metrics>().at(0).metrics.tls_handshake.has_value());
}

TEST_F(CurlTlsTest, RefusesAServerItCannotVerify) {
    // An empty configuration names no authority file, and no system store knows an authority made
    // moments ago. The single event shows that the failure comes before any response head.
    const auto events = get({});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(std::get<event::Failed>(events[0]).error.is<error::Tls>());
}

TEST_F(CurlTlsTest, RedirectsLeaveHttpsForPlainHttpOnlyOnLoopback) {
    const PeerProcess plain({"python3", KUV_HTTP_PEER_SCRIPT});
    ASSERT_NE(plain.port(), 0);
    const auto client = Client::builder().ca_file(authority->ca_file()).build();
    const auto status_after = [&](const std::string& target) -> std::uint16_t {
        auto future = client->send(Request(fmt::format("https://127.0.0.1:{}/to?{}", server->port(), target)));
        auto result = wait_for([&](const kuv::async::Waker& waker) { return future.poll(waker); });
        // 0 stands for a timeout or an error, so it cannot be mistaken for a status the peer sent.
        return result && *result ? (*result)->status : 0;
    };
    // Names under .invalid never resolve, so following this redirect would give 0. Getting the 302
    // itself shows that it was handed back unfollowed.
    EXPECT_EQ(status_after("http://downgrade.invalid/redirect/0"), 302);
    EXPECT_EQ(status_after(fmt::format("http://127.0.0.1:{}/redirect/0", plain.port())), 200);
}

}  // namespace
