// Exchanges through a real HTTP proxy (tinyproxy) on loopback: plain requests
// forwarded, https tunnelled with CONNECT.
#include <kuv/part-http/buffered_body.hpp>
#include <kuv/part-http/client.hpp>
#include <kuv/testing/scoped_env.hpp>

#include "peer_process.hpp"
#include "test_authority.hpp"
#include "wait_for.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <fstream>
#include <sstream>

namespace {

using namespace kuv::http;
using kuv::http::testing::free_loopback_port;
using kuv::http::testing::PeerProcess;
using kuv::http::testing::TestAuthority;
using kuv::http::testing::wait_for;

// The peers, the proxy and its directory are started once for the suite and held in static
// pointers, so both tests use the same processes and the same proxy log.
class ClientProxyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        authority = new TestAuthority;
        plain = new PeerProcess({"python3", KUV_HTTP_PEER_SCRIPT});
        // Without a certificate the pointer stays null, and SetUp then fails with a message
        // instead of a test dereferencing it.
        if (authority->is_made())
            secure = new PeerProcess({"python3", KUV_HTTP_PEER_SCRIPT, "--cert", authority->server_certificate(),
                                      "--key", authority->server_key()});
        // Has to exist before the loop below, because config_file() and log_file() both build
        // their paths from it.
        proxy_dir = new kuv::testing::TempDir;
        // The free port may be taken before the proxy binds it; try again then.
        for (int attempt = 0; attempt < 3 && (!proxy || proxy->port() == 0); ++attempt) {
            // On the first pass this deletes null, which does nothing. On a retry it ends the
            // proxy whose port() was 0 and clears the pointer before a new one is built.
            delete std::exchange(proxy, nullptr);
            const int port = free_loopback_port();
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before the proxy is started and reads it.
            std::ofstream(config_file()) << fmt::format(
                "Port {}\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\nMaxClients 20\n"
                "LogFile \"{}\"\nLogLevel Connect\n",
                port, log_file().string());
            proxy = new PeerProcess({"tinyproxy", "-d", "-c", config_file()}, port);
        }
    }
    // Runs in the reverse order of the set-up, so the proxy is gone before the directory with its
    // configuration and log. Pointers that were never set are null, and deleting them does
    // nothing.
    static void TearDownTestSuite() {
        delete std::exchange(proxy, nullptr);
        delete std::exchange(proxy_dir, nullptr);
        delete std::exchange(secure, nullptr);
        delete std::exchange(plain, nullptr);
        delete std::exchange(authority, nullptr);
    }

    // A fatal failure here keeps the test body from running, so the bodies can use the ports
    // without checking them.
    void SetUp() override {
        ASSERT_NE(plain->port(), 0) << "the HTTP peer did not start";
        ASSERT_TRUE(secure && secure->port() != 0) << "the HTTPS peer did not start";
        ASSERT_NE(proxy->port(), 0) << "tinyproxy did not start";
    }

    static std::filesystem::path config_file() { return proxy_dir->path() / "tinyproxy.conf"; }
    static std::filesystem::path log_file() { return proxy_dir->path() / "tinyproxy.log"; }
    static std::string proxy_log() {
        std::ostringstream text;
        text << std::ifstream(log_file()).rdbuf();
        return text.str();
    }

    static std::shared_ptr<const Client> proxied_client() {
        return Client::builder()
            .proxy(fmt::format("http://127.0.0.1:{}", proxy->port()))
            .ca_file(authority->ca_file())
            .build();
    }

    // Makes a new client for each call and drops it after the send, so the future must finish
    // without the caller holding the client. An empty outer result means time ran out and an empty
    // inner one a failed exchange; both are thrown, which fails the test.
    static Response fetch(const std::string& url) {
        auto future = proxied_client()->send(Request(url));
        auto result = wait_for([&](const kuv::async::Waker& waker) { return future.poll(waker); });
        if (!result) throw std::runtime_error("no answer in time");
        if (!*result) throw std::runtime_error((*result).error().to_string());
        return std::move(**result);
    }

    // Moves the body out, so it works once per response, while status and headers stay readable. A
    // failure gives a text that no expectation matches.
    static std::string body_of(Response& response) {
        BufferedBody buffered(std::move(response.body), 1 << 20, response.content_length);
        auto result = wait_for([&](const kuv::async::Waker& waker) { return buffered.poll(waker); });
        if (!result || !*result) return "(no body)";
        return std::string((*result)->begin(), (*result)->end());
    }

    static inline TestAuthority* authority = nullptr;
    static inline PeerProcess* plain = nullptr;
    static inline PeerProcess* secure = nullptr;
    static inline kuv::testing::TempDir* proxy_dir = nullptr;
    static inline PeerProcess* proxy = nullptr;
};

TEST_F(ClientProxyTest, PlainRequestsAreForwardedByTheProxy) {
    auto response = fetch(fmt::format("http://127.0.0.1:{}/echo", plain->port()));
    EXPECT_EQ(response.status, 200);
    const auto echoed = nlohmann::json::parse(body_of(response));
    // The peer echoes the headers it received. A missing "via" becomes an empty string, so the
    // check fails with the dump instead of throwing.
    EXPECT_NE(echoed["headers"].value("via", "").find("tinyproxy"), std::string::npos) << echoed.dump();
}

TEST_F(ClientProxyTest, HttpsGoesThroughATunnelAndOnlyTheServersStatusIsReported) {
    // The proxy answers CONNECT with 200; the server's own answer is a 404
    // and a redirect, and those are the statuses the exchange must see.
    auto missing = fetch(fmt::format("https://127.0.0.1:{}/nothing-here", secure->port()));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(body_of(missing), "not found");
    // This header would come from the proxy's answer to CONNECT, which must not mix with the
    // server's headers.
    EXPECT_FALSE(header_value(missing.headers, "proxy-agent").has_value());

    // A status of 200 alone could be the proxy's answer to CONNECT, so the body is checked as well
    // to show that the redirect was followed to its end.
    auto followed = fetch(fmt::format("https://127.0.0.1:{}/redirect/1", secure->port()));
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(body_of(followed), "arrived");
    // Shows that the exchange really passed through the proxy, since a direct connection would
    // give the same statuses and bodies.
    EXPECT_NE(proxy_log().find(fmt::format("CONNECT 127.0.0.1:{}", secure->port())), std::string::npos)
        << proxy_log();
}

}  // namespace
