// WebSocket connections of the libcurl transport, driven pass by pass on a
// worker over a scripted libcurl.
#include <kuv/part-http/curl_transport.hpp>

#include "fake_curl.hpp"
#include "linux/transfer_worker.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace kuv::http;
using kuv::http::testing::FakeCurl;
using kuv::http::testing::Received;
using Sent = FakeCurl::Sent;

// Built with push_back so that zero bytes survive: frame_bytes({0, 1, 255}) has three bytes, where
// a plain string literal turned into a std::string would stop at the leading zero.
std::string frame_bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (const int value : values) bytes.push_back(static_cast<char>(value));
    return bytes;
}

// Nothing here runs on its own: a test queues work on a handle, sets the script in `curl`, then
// calls worker.run_pass() and looks at what landed in `events` and `completions`. Both vectors
// grow until a test clears them, so a test that loops over cases has to clear them between rounds.
class CurlWebSocketTest : public ::testing::Test {
protected:
    // Queues the opening; the tests see no event for it before the next pass of the worker. The
    // one time limit set is for connecting.
    std::shared_ptr<WebSocketHandle> open(std::vector<std::string> subprotocols = {}) {
        PreparedRequest request;
        request.method = "GET";
        request.url = "wss://chat.example/socket";
        request.headers = {{"Origin", "https://chat.example"}};
        request.subprotocols = std::move(subprotocols);
        request.connect_timeout = std::chrono::seconds(5);
        return transport->open_websocket(std::move(request), sink());
    }

    WebSocketSink sink() {
        return std::make_shared<const std::function<void(WebSocketEvent)>>(
            [this](WebSocketEvent event) { events.push_back(std::move(event)); });
    }

    // A completion that files its outcome under `name`.
    SendCompletion completion(std::string name) {
        return [this, name](std::optional<Error> outcome) {
            completions.emplace_back(name, outcome ? outcome->to_string() : "sent");
        };
    }

    // Credit is granted before the pass, so it already counts when the connection opens. Open
    // itself needs no credit: it arrives with the default of 0 as well. The vector is emptied
    // afterwards so that a test counts just the events that follow the opening.
    std::shared_ptr<WebSocketHandle> open_established(std::uint32_t credit = 0) {
        auto handle = open();
        if (credit) handle->grant(credit);
        worker.run_pass();
        EXPECT_EQ(events.size(), 1u);
        EXPECT_TRUE(std::holds_alternative<ws_event::Open>(events.at(0)));
        events.clear();
        return handle;
    }

    // The reference points into `events`, so it is valid until that vector is next changed. If the
    // event is of another kind, std::get throws and the test fails there.
    template <class Kind>
    const Kind& only_event() {
        EXPECT_EQ(events.size(), 1u);
        return std::get<Kind>(events.at(0));
    }

    std::vector<WebSocketMessage> messages() const {
        std::vector<WebSocketMessage> found;
        for (const auto& event : events)
            if (const auto* message = std::get_if<ws_event::Message>(&event)) found.push_back(message->message);
        return found;
    }

    // Order matters: the worker is built on this object's library and the transport on the worker,
    // so each must be declared after the one it uses.
    FakeCurl curl;
    TransferWorker worker{curl.library()};
    std::shared_ptr<CurlTransport> transport = CurlTransport::create({}, worker);
    std::vector<WebSocketEvent> events;
    std::vector<std::pair<std::string, std::string>> completions;
};

// The answers show how the subprotocol is read: the header name matches in any case, an unrelated
// header gives none, and a header with an empty value counts as none rather than as an empty name.
TEST_F(CurlWebSocketTest, UpgradesInConnectOnlyModeAndNamesTheSubprotocol) {
    const struct {
        const char* answer;
        std::optional<std::string> subprotocol;
    } cases[] = {
        {"sec-websocket-protocol: chat", "chat"},
        {"X-Other: 1", std::nullopt},
        {"Sec-WebSocket-Protocol:", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        events.clear();
        curl.upgrade_answer = {"HTTP/1.1 101 Switching Protocols", c.answer, ""};
        auto handle = open({"chat", "superchat"});
        worker.run_pass();
        EXPECT_EQ(only_event<ws_event::Open>().subprotocol, c.subprotocol);
        const auto& easy = curl.last_easy();
        EXPECT_EQ(easy.url, "wss://chat.example/socket");
        // With the value 2, libcurl performs the upgrade and then leaves the connection to the
        // caller, who reads and writes frames on it directly.
        EXPECT_EQ(easy.connect_only, 2);
        EXPECT_EQ(easy.header_lines, (std::vector<std::string>{"Origin: https://chat.example",
                                                                "Sec-WebSocket-Protocol: chat, superchat"}));
        // `options` records what was set on the easy handle. The body and progress callbacks, a
        // custom method and an overall time limit belong to ordinary transfers, and a time limit
        // on the whole would also hang over a connection meant to stay open.
        for (const CURLoption unwanted : {CURLOPT_WRITEFUNCTION, CURLOPT_READFUNCTION, CURLOPT_XFERINFOFUNCTION,
                                          CURLOPT_CUSTOMREQUEST, CURLOPT_TIMEOUT_MS})
            EXPECT_EQ(std::ranges::count(easy.options, unwanted), 0) << unwanted;
        EXPECT_EQ(std::ranges::count(easy.options, CURLOPT_SSL_VERIFYPEER), 1);
        EXPECT_FALSE(easy.added) << "an open connection leaves the multi handle";
    }
    // Without subprotocols the header is left out altogether, not sent with an empty value.
    open({});
    worker.run_pass();
    EXPECT_EQ(std::ranges::count_if(curl.last_easy().header_lines,
                                    [](const std::string& line) { return line.starts_with("Sec-WebSocket-Protocol"); }),
              0);
}

TEST_F(CurlWebSocketTest, SendsQueuedDuringTheUpgradeGoOutInOrderAfterOpen) {
    // Keeps the upgrade pending over a whole pass, so the two sends and the close have to wait in
    // the queue without being sent, completed or failed.
    curl.answers_upgrades = false;
    auto handle = open();
    handle->send(ws::Text{"hello"}, completion("text"));
    handle->send(ws::Binary{{0, 1, 255}}, completion("binary"));
    handle->close(1000, "bye");
    worker.run_pass();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(curl.sent.empty());
    EXPECT_TRUE(completions.empty());

    curl.answers_upgrades = true;
    // One pass both opens the connection and empties the queue. Open is still the one event:
    // sending our own close frame does not report Closed by itself.
    worker.run_pass();
    only_event<ws_event::Open>();
    // A close payload is the code as two bytes, high byte first, then the reason: 0x03e8 is 3 *
    // 256 + 232 = 1000, followed by "bye".
    EXPECT_EQ(curl.sent, (std::vector<Sent>{{"hello", CURLWS_TEXT},
                                            {frame_bytes({0, 1, 255}), CURLWS_BINARY},
                                            {frame_bytes({0x03, 0xe8}) + "bye", CURLWS_CLOSE}}));
    EXPECT_EQ(completions, (decltype(completions){{"text", "sent"}, {"binary", "sent"}}));
}

// An upgrade can fail in two ways. In the first case libcurl reports success but the status is not
// 101; in the second the status line says 101 but the result code is an error, and the result code
// decides. The cause goes to the event, while queued sends fail with a plain "closed" message.
TEST_F(CurlWebSocketTest, AFailedUpgradeEndsWithAnErrorAndFailsQueuedSends) {
    const struct {
        const char* status_line;
        CURLcode result;
        Error error;
    } cases[] = {
        {"HTTP/1.1 200 OK", CURLE_OK, error::Io{"the server answered 200 to the upgrade"}},
        {"HTTP/1.1 101 Switching Protocols", CURLE_COULDNT_CONNECT, error::Connect{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status_line);
        events.clear();
        completions.clear();
        curl.upgrade_answer = {c.status_line, ""};
        curl.upgrade_result = c.result;
        auto handle = open();
        handle->send(ws::Text{"early"}, completion("early"));
        worker.run_pass();
        EXPECT_EQ(only_event<ws_event::Error>().error, c.error);
        EXPECT_EQ(completions, (decltype(completions){{"early", "the WebSocket is closed"}}));
        EXPECT_TRUE(curl.last_easy().cleaned_up);

        // The handle outlives its connection: a send still gets its completion, with an error, and
        // a close has no effect.
        handle->send(ws::Text{"late"}, completion("late"));
        handle->close(1000, "");
        worker.run_pass();
        EXPECT_EQ(completions.back(), (std::pair<std::string, std::string>("late", "the WebSocket is closed")));
        EXPECT_EQ(events.size(), 1u) << "nothing follows the error";
    }
}

// Credit is counted in whole messages. Fragments and control frames use none of it, so a single
// credit covers all of "hello" despite the ping in the middle.
TEST_F(CurlWebSocketTest, MessagesArriveWholeAndOnlyAgainstCredit) {
    auto handle = open_established(1);
    // The first fragment fixes the type, as the later ones carry no TEXT flag. The empty entry has
    // no CONT flag either, yet it must not end the message, or "hell" would be delivered; the "o"
    // after it does.
    curl.incoming = {
        {"he", CURLWS_TEXT | CURLWS_CONT},
        {"ping", CURLWS_PING},  // control frames may sit between fragments
        {"ll", CURLWS_CONT},
        {"", 0, CURLE_OK, false},
        {"o", 0},
        {"pong", CURLWS_PONG},
        {frame_bytes({1, 2, 3}), CURLWS_BINARY},
    };
    worker.run_pass();
    EXPECT_EQ(messages(), std::vector<WebSocketMessage>{ws::Text{"hello"}});
    EXPECT_TRUE(curl.wait_set.empty());
    // The binary message is still waiting at this point. Watching a readable socket that nobody
    // may read from would wake the worker again and again for nothing.
    worker.wait_for_work();
    EXPECT_TRUE(curl.wait_set.empty()) << "without credit the socket is not watched";

    worker.run_pass();
    EXPECT_EQ(messages().size(), 1u) << "no credit, no message";
    handle->grant(1);
    worker.run_pass();
    EXPECT_EQ(messages(), (std::vector<WebSocketMessage>{ws::Text{"hello"}, ws::Binary{{1, 2, 3}}}));

    // This credit finds nothing left to read, so it stays open and the socket is now watched for
    // input.
    handle->grant(1);
    worker.run_pass();
    worker.wait_for_work();
    ASSERT_EQ(curl.wait_set.size(), 1u);
    EXPECT_EQ(curl.wait_set[0].fd, curl.socket);
    EXPECT_EQ(curl.wait_set[0].events, CURL_WAIT_POLLIN);
}

// The 200000 bytes come as fragments of 150000 and 50000 and must end up as one message for one
// credit. The differing last byte shows up a result that is cut short or joined in the wrong
// order.
TEST_F(CurlWebSocketTest, AMessageLargerThanTheBufferIsAssembled) {
    open_established(1);
    std::string large(200000, 'x');
    large.back() = 'y';
    curl.incoming = {{large.substr(0, 150000), CURLWS_BINARY | CURLWS_CONT}, {large.substr(150000), CURLWS_BINARY}};
    worker.run_pass();
    const auto received = messages();
    ASSERT_EQ(received.size(), 1u);
    const auto& bytes = std::get<ws::Binary>(received[0]).bytes;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), large);
}

TEST_F(CurlWebSocketTest, ThePeersCloseFrameEndsTheConnection) {
    // A payload too short to hold a code, of no bytes or one, is reported as 1005, the code for
    // "no status received". Otherwise the first two bytes are the code: 0x0fa0 is 15 * 256 + 160 =
    // 4000. A reason that is not valid UTF-8 is kept with the bad byte replaced by U+FFFD, which
    // is ef bf bd.
    const struct {
        std::string payload;
        std::uint16_t code;
        std::string reason;
    } cases[] = {
        {"", 1005, ""},
        {frame_bytes({0x03}), 1005, ""},
        {frame_bytes({0x03, 0xe8}) + "bye", 1000, "bye"},
        {frame_bytes({0x0f, 0xa0}) + "\xff", 4000, "\xef\xbf\xbd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        events.clear();
        completions.clear();
        // Five credits are more than needed, so when the text frame after the close frame is not
        // delivered, lack of credit cannot be the reason.
        auto handle = open_established(5);
        // Holds the send in the queue, so that the close finds it there and has to fail it.
        curl.socket_full = true;
        handle->send(ws::Text{"stuck"}, completion("stuck"));
        curl.incoming = {{c.payload, CURLWS_CLOSE}, {"after", CURLWS_TEXT}};
        worker.run_pass();
        const auto& closed = only_event<ws_event::Closed>();
        EXPECT_EQ(closed.code, c.code);
        EXPECT_EQ(closed.reason, c.reason);
        EXPECT_EQ(completions, (decltype(completions){{"stuck", "the WebSocket is closed"}}));
        EXPECT_TRUE(curl.last_easy().cleaned_up);

        handle->grant(5);
        handle->send(ws::Text{"late"}, completion("late"));
        worker.run_pass();
        EXPECT_EQ(events.size(), 1u) << "nothing follows Closed";
        EXPECT_EQ(completions.back().second, "the WebSocket is closed");
        // The fake is shared by all cases: a leftover frame or a full socket would leak into the
        // next connection.
        curl.incoming.clear();
        curl.socket_full = false;
    }
}

// Unlike a failed send, a failed read ends the connection. The error carries libcurl's own text
// for the code.
TEST_F(CurlWebSocketTest, AReadFailureEndsWithTheMappedError) {
    open_established(1);
    curl.incoming = {{"", 0, CURLE_RECV_ERROR}};
    worker.run_pass();
    EXPECT_EQ(only_event<ws_event::Error>().error,
              Error(error::Io{curl.library()->easy_strerror(CURLE_RECV_ERROR)}));
    EXPECT_TRUE(curl.last_easy().cleaned_up);
}

TEST_F(CurlWebSocketTest, ABlockedSendWaitsAtTheFrontAndAFailedOneDoesNotStopTheRest) {
    auto handle = open_established();
    curl.socket_full = true;
    handle->send(ws::Text{"first"}, completion("first"));
    handle->send(ws::Text{"second"}, completion("second"));
    // "second" is behind a blocked send and must not overtake it, so neither completes.
    worker.run_pass();
    EXPECT_TRUE(completions.empty());
    worker.wait_for_work();
    // No credit was granted, so the socket is watched for writing alone and not for input as well.
    ASSERT_EQ(curl.wait_set.size(), 1u);
    EXPECT_EQ(curl.wait_set[0].events, CURL_WAIT_POLLOUT) << "a blocked send waits for room";

    curl.socket_full = false;
    // One scripted result, used up by the retry of "first"; "second" then goes out in the same
    // pass. Each completion gets the outcome of its own send.
    curl.send_results = {CURLE_SEND_ERROR};
    worker.run_pass();
    EXPECT_EQ(completions, (decltype(completions){{"first", curl.library()->easy_strerror(CURLE_SEND_ERROR)},
                                                  {"second", "sent"}}));
    EXPECT_EQ(curl.sent, (std::vector<Sent>{{"second", CURLWS_TEXT}}));
    EXPECT_TRUE(events.empty()) << "a failed send leaves the connection open";
}

// The refusal needs no worker pass: the sink is called before open_websocket returns. The handle
// is still usable, and its calls complete at once with the same error, so callers need no special
// case for a null handle.
TEST(CurlWebSocketRefusal, WithoutWebSocketSupportTheOpeningIsRefusedAtOnce) {
    FakeCurl curl(curl_version(8, 10, 0));
    TransferWorker worker(curl.library());
    const auto transport = CurlTransport::create({}, worker);
    EXPECT_FALSE(transport->capabilities().has(TransportCapabilities::websocket));
    std::vector<WebSocketEvent> events;
    auto handle = transport->open_websocket(
        {}, std::make_shared<const std::function<void(WebSocketEvent)>>(
                [&](WebSocketEvent event) { events.push_back(std::move(event)); }));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<ws_event::Error>(events[0]).error, Error(error::Unsupported{}));
    std::vector<std::optional<Error>> outcomes;
    handle->send(ws::Text{"x"}, [&](std::optional<Error> outcome) { outcomes.push_back(std::move(outcome)); });
    handle->confirm_open([&](std::optional<Error> outcome) { outcomes.push_back(std::move(outcome)); });
    EXPECT_EQ(outcomes, (std::vector<std::optional<Error>>{error::Unsupported{}, error::Unsupported{}}));
}

TEST_F(CurlWebSocketTest, ConfirmOpenIsUnsupportedEvenOnAnOpenConnection) {
    auto handle = open_established();
    std::optional<Error> outcome;
    // The completion runs before confirm_open returns, which is why `outcome` can be checked
    // without another pass.
    handle->confirm_open([&](std::optional<Error> error) { outcome = std::move(error); });
    EXPECT_EQ(outcome, Error(error::Unsupported{}));
}

}  // namespace
