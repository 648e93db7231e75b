// WebSocket connections a client opens: routed through its registry to a
// libcurl transport over a scripted libcurl, or to a simulation.
#include <kuv/part-http/client.hpp>
#include <kuv/part-http/curl_transport.hpp>

#include "fake_curl.hpp"
#include "linux/transfer_worker.hpp"
#include "simulation_support.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace std::chrono_literals;
using namespace kuv::http;
using kuv::http::testing::FakeCurl;
using kuv::http::testing::ManualClock;
using kuv::http::testing::Recorder;
using Texts = std::vector<std::string>;

// Makes libcurl transports on a worker the test drives pass by pass.
class WorkerFactory final : public TransportFactory {
public:
    // Keeps only a reference, so the factory must not be asked for a transport once the test's
    // worker is gone.
    explicit WorkerFactory(TransferWorker& worker) : m_worker(worker) {}
    std::shared_ptr<Transport> make(const TransportConfig& config) override {
        return CurlTransport::create(config, m_worker);
    }

private:
    TransferWorker& m_worker;
};

// Sends and returns what the completion reported: "sent" or the error text.
std::string send_outcome(WebSocketHandle& socket, WebSocketMessage message) {
    std::string outcome = "not called";
    socket.send(std::move(message),
                [&outcome](std::optional<Error> error) { outcome = error ? error->to_string() : "sent"; });
    return outcome;
}

class ClientWebSocketTest : public ::testing::Test {
protected:
    // Sets the factory on the fixture's registry and bases the client on it, so what the client
    // opens is recorded where only_record() looks. Cookies are disabled, so no jar has a part in
    // the header lines.
    std::shared_ptr<const Client> client_over(TransferWorker& worker) {
        registry->set_factory(std::make_shared<WorkerFactory>(worker));
        return Client::builder().cookies(cookie_choice::Disabled{}).based_on(registry).build();
    }

    // The Origin header and the protocol "chat" come back in the tests as two header lines, the
    // second as Sec-WebSocket-Protocol.
    static Request chat_request(std::string url = "wss://chat.example/socket") {
        Request request = Request(std::move(url)).header("Origin", "https://chat.example");
        request.protocols = {"chat"};
        return request;
    }

    // The registry's record of the one connection opened.
    std::shared_ptr<TransferRecord> only_record() const {
        // The count is checked with EXPECT because ASSERT cannot be used in a function that
        // returns a value. An empty log gives null, so callers assert the record before they read
        // it.
        const auto recent = registry->log()->recent();
        EXPECT_EQ(recent.size(), 1u);
        return recent.empty() ? nullptr : recent.front();
    }

    // The fixture is built anew for each test, so the log starts empty.
    std::shared_ptr<TransferRegistry> registry = TransferRegistry::create();
    Recorder<WebSocketEvent> events;
};

TEST_F(ClientWebSocketTest, OpensThroughTheRegistryOnALibcurlThatSpeaksWebSocket) {
    FakeCurl curl;
    // The protocol in this scripted answer is what the "open chat" event reports.
    curl.upgrade_answer = {"HTTP/1.1 101 Switching Protocols", "Sec-WebSocket-Protocol: chat", ""};
    TransferWorker worker{curl.library()};
    auto socket = client_over(worker)->open_websocket(chat_request(), events.sink());
    const auto early = send_outcome(*socket, ws::Text{"hello"});
    EXPECT_EQ(early, "not called") << "a send waits for the upgrade";
    EXPECT_TRUE(events.take().empty());

    // One pass is enough to make the easy handle, take the upgrade answer, report the opening and
    // send the waiting text.
    worker.run_pass();
    EXPECT_EQ(events.take(), Texts{"open chat"});
    const auto& easy = curl.last_easy();
    EXPECT_EQ(easy.url, "wss://chat.example/socket");
    // With CURLOPT_CONNECT_ONLY at 2, libcurl performs the WebSocket upgrade itself and then
    // leaves the connection to the caller.
    EXPECT_EQ(easy.connect_only, 2);
    EXPECT_EQ(easy.header_lines,
              (std::vector<std::string>{"Origin: https://chat.example", "Sec-WebSocket-Protocol: chat"}));
    EXPECT_EQ(curl.sent, (std::vector<FakeCurl::Sent>{{"hello", CURLWS_TEXT}}));
    const auto record = only_record();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->url(), "wss://chat.example/socket");
    // The counterpart of the simulation test below, where the same flag must be true.
    EXPECT_FALSE(record->is_simulated());
}

TEST_F(ClientWebSocketTest, ALibcurlWithoutWebSocketAnswersUnsupportedAtOnce) {
    const struct {
        const char* name;
        std::optional<unsigned> version;  // none: no libcurl at all
    } cases[] = {
        {"libcurl 7.88, as on Debian 12", curl_version(7, 88, 1)},
        {"libcurl 8.10, the last without WebSocket", curl_version(8, 10, 1)},
        {"no libcurl", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh registry for each case, or only_record() would find the records of the earlier
        // cases as well.
        registry = TransferRegistry::create();
        // Declared before the worker, so it is destroyed after it and the library outlives its
        // user. It stays empty in the case without libcurl, where the worker gets a null library.
        std::optional<FakeCurl> curl;
        if (c.version) curl.emplace(*c.version);
        TransferWorker worker{curl ? curl->library() : nullptr};
        auto client = client_over(worker);
        // The missing ability can be seen before opening anything, from the capabilities of the
        // resolved copy.
        EXPECT_FALSE(client->resolve_for_request(chat_request())->capabilities().has(TransportCapabilities::websocket));

        auto socket = client->open_websocket(chat_request(), events.sink());
        EXPECT_EQ(events.take(), Texts{"error: not supported on this platform"}) << "on the caller's thread, at once";
        EXPECT_EQ(send_outcome(*socket, ws::Text{"hello"}), "not supported on this platform");
        // Closing and granting on a socket that failed to open must have no effect; the check for
        // further events below covers both calls.
        socket->close(1000, "bye");
        socket->grant(1);
        if (curl) {
            // The pass would carry out anything the opening had queued, so the zero count after it
            // shows that nothing was.
            worker.run_pass();
            EXPECT_EQ(curl->easies_made(), 0u);
            EXPECT_TRUE(curl->sent.empty());
        }
        EXPECT_TRUE(events.take().empty()) << "nothing follows the error";
        // An opening that fails at once is still recorded, with its error.
        const auto record = only_record();
        ASSERT_TRUE(record);
        EXPECT_EQ(record->state().error, "not supported on this platform");
    }
}

TEST_F(ClientWebSocketTest, RefusesWhatAWebSocketOpeningCannotCarry) {
    FakeCurl curl;
    TransferWorker worker{curl.library()};
    auto client = client_over(worker);
    const struct {
        const char* name;
        Request request;
        std::string error;
    } cases[] = {
        {"an http URL", chat_request("https://chat.example/socket"), "bad url: https://chat.example/socket"},
        {"a body", chat_request().bytes_body(Bytes{1, 2}), "a WebSocket opening sends no body"},
        {"a header that breaks the line", chat_request().header("X-Note", "a\r\nHost: elsewhere"),
         "the header \"X-Note\" holds CR, LF or NUL"},
    };
    // The cases share one client. Each refusal must arrive before open_websocket returns, as no
    // pass runs inside the loop, and take() empties the recorder for the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto socket = client->open_websocket(c.request, events.sink());
        EXPECT_EQ(events.take(), Texts{"error: " + c.error});
        // A send reports the same text as the event, without the "error: " in front.
        EXPECT_EQ(send_outcome(*socket, ws::Text{"hello"}), c.error);
    }
    // A single pass after all three cases shows that none of them left work for the worker.
    worker.run_pass();
    EXPECT_EQ(curl.easies_made(), 0u);
    EXPECT_TRUE(events.take().empty());
}

TEST_F(ClientWebSocketTest, ASimulationThatClaimsTheUrlTakesTheConnection) {
    auto clock = std::make_shared<ManualClock>();
    auto simulation = Simulation::create(clock);
    // The first function claims URLs by their prefix and the second returns each message
    // unchanged, so "ping" comes back as "ping".
    simulation->add_websocket_route(
        [](std::string_view, std::string_view url) { return url.starts_with("wss://echo.example/"); },
        [](WebSocketMessage message) -> std::expected<WebSocketMessage, Error> { return message; });
    // The registry ends up with both a simulation and a libcurl factory, and the simulation has to
    // win for a URL it claims.
    registry->set_simulation(simulation);
    FakeCurl curl;
    TransferWorker worker{curl.library()};
    auto socket = client_over(worker)->open_websocket(chat_request("wss://echo.example/"), events.sink());
    socket->grant(1);
    EXPECT_EQ(send_outcome(*socket, ws::Text{"ping"}), "sent");
    // The events are read after the clock was moved by hand, so the test spends no real time
    // waiting.
    clock->advance(10s);  // simulated time: well past any latency the simulation adds
    EXPECT_EQ(events.take(), (Texts{"open chat", "message ping"}));
    // No worker pass runs in this test, so the opening and the echo cannot have come from the
    // scripted libcurl.
    EXPECT_EQ(curl.easies_made(), 0u);
    const auto record = only_record();
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->is_simulated());
}

}  // namespace
