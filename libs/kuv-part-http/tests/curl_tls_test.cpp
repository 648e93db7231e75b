// The libcurl transport over TLS, against a server whose certificate comes
// from a test authority made at run time.
#include <kuv/http/client.hpp>
#include <kuv/http/curl_transport.hpp>
#include <kuv/testing/scoped_env.hpp>

#include "event_recorder.hpp"
#include "peer_process.hpp"
#include "wait_for.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace kuv::http;
using kuv::http::testing::EventRecorder;
using kuv::http::testing::PeerProcess;
using kuv::http::testing::wait_for;
using kuv::testing::ChildProcess;

class CurlTlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new kuv::testing::TempDir;
        const auto file = [](const char* name) { return (dir->path() / name).string(); };
        std::ofstream(file("server.ext")) << "subjectAltName=IP:127.0.0.1\n";
        const std::vector<std::string> key{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        const auto with_key = [&](std::vector<std::string> head, std::vector<std::string> tail) {
            head.insert(head.end(), key.begin(), key.end());
            head.insert(head.end(), tail.begin(), tail.end());
            return head;
        };
        const auto succeeds = [](std::vector<std::string> argv) {
            return ChildProcess::run(std::move(argv)).status == 0;
        };
        made = succeeds(with_key({"openssl", "req", "-x509"},
                                 {"-keyout", file("ca.key"), "-out", file("ca.pem"), "-days", "2", "-subj",
                                  "/CN=Kuv Test Authority"})) &&
               succeeds(with_key({"openssl", "req"}, {"-keyout", file("server.key"), "-out", file("server.csr"),
                                                      "-subj", "/CN=127.0.0.1"})) &&
               succeeds({"openssl", "x509", "-req", "-in", file("server.csr"), "-CA", file("ca.pem"), "-CAkey",
                         file("ca.key"), "-CAcreateserial", "-out", file("server.pem"), "-days", "2", "-extfile",
                         file("server.ext")});
        if (made)
            server = new PeerProcess(
                {"python3", KUV_HTTP_PEER_SCRIPT, "--cert", file("server.pem"), "--key", file("server.key")});
    }
    static void TearDownTestSuite() {
        delete std::exchange(server, nullptr);
        delete std::exchange(dir, nullptr);
    }

    void SetUp() override {
        ASSERT_TRUE(made) << "openssl could not make the test certificates";
        ASSERT_NE(server->port(), 0) << "the HTTPS peer did not start";
    }

    std::vector<TransportEvent> get(const TransportConfig& config) {
        PreparedRequest request;
        request.method = "GET";
        request.url = fmt::format("https://127.0.0.1:{}/bytes/64", server->port());
        request.connect_timeout = std::chrono::seconds(10);
        auto handle = CurlTransport::create(config)->start(std::move(request), recorder.sink());
        handle->grant(100);
        EXPECT_TRUE(recorder.wait_for_end());
        return recorder.events();
    }

    static inline kuv::testing::TempDir* dir = nullptr;
    static inline PeerProcess* server = nullptr;
    static inline bool made = false;
    EventRecorder recorder;
};

TEST_F(CurlTlsTest, TrustsTheServerThroughTheGivenAuthority) {
    TransportConfig config;
    config.ca_file = dir->path() / "ca.pem";
    const auto events = get(config);
    ASSERT_TRUE(std::holds_alternative<event::End>(events.back()));
    EXPECT_EQ(std::get<event::Head>(events.front()).status, 200);
    EXPECT_EQ(recorder.body(), std::string(64, 'x'));
    EXPECT_TRUE(recorder.all<event::Metrics>().at(0).metrics.tls_handshake.has_value());
}

TEST_F(CurlTlsTest, RefusesAServerItCannotVerify) {
    const auto events = get({});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(std::get<event::Failed>(events[0]).error.is<error::Tls>());
}

TEST_F(CurlTlsTest, RedirectsLeaveHttpsForPlainHttpOnlyOnLoopback) {
    const PeerProcess plain({"python3", KUV_HTTP_PEER_SCRIPT});
    ASSERT_NE(plain.port(), 0);
    const auto client = Client::builder().ca_file(dir->path() / "ca.pem").build();
    const auto status_after = [&](const std::string& target) -> std::uint16_t {
        auto future = client->send(Request(fmt::format("https://127.0.0.1:{}/to?{}", server->port(), target)));
        auto result = wait_for([&](const kuv::async::Waker& waker) { return future.poll(waker); });
        return result && *result ? (*result)->status : 0;
    };
    EXPECT_EQ(status_after("http://downgrade.invalid/redirect/0"), 302);
    EXPECT_EQ(status_after(fmt::format("http://127.0.0.1:{}/redirect/0", plain.port())), 200);
}

}  // namespace
