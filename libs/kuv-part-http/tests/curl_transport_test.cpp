// The libcurl transport against a scripted HTTP server on loopback.
#include <kuv/part-http/client.hpp>
#include <kuv/part-http/curl_transport.hpp>
#include <kuv/part-http/hex.hpp>
#include <kuv/part-http/sha256.hpp>
#include <kuv/testing/scoped_env.hpp>

#include "client/prepare_request.hpp"
#include "event_recorder.hpp"
#include "peer_process.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <thread>

namespace {

using namespace kuv::http;
using kuv::http::testing::EventRecorder;
using kuv::http::testing::PeerProcess;

// Runs real transfers through the libcurl transport and checks the events they produce, from the
// head through body chunks and metrics to the end or a failure. One Python peer serves the whole
// suite, while each test gets a new transport. Most tests build a request, pass it to run(), which
// grants credit and waits for the end, and then read the recorder; for uploads the peer's /echo
// answer describes what it received. Tests of credit, cancelling and parallel transfers call
// start() themselves, because they need control over the handle.
class CurlTransportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new PeerProcess({"python3", KUV_HTTP_PEER_SCRIPT}); }
    // The exchange leaves the static pointer null, so nothing can reach the deleted peer through
    // it.
    static void TearDownTestSuite() { delete std::exchange(server, nullptr); }

    void SetUp() override { ASSERT_NE(server->port(), 0) << "the HTTP peer did not start"; }

    static std::string url(std::string_view path) { return fmt::format("http://127.0.0.1:{}{}", server->port(), path); }

    static PreparedRequest request(std::string method, std::string_view path, PreparedBody body = prepared::None{}) {
        PreparedRequest prepared;
        prepared.method = std::move(method);
        prepared.url = url(path);
        prepared.body = std::move(body);
        prepared.connect_timeout = std::chrono::seconds(10);
        return prepared;
    }

    // Runs a request to its end, granting credit for every chunk.
    std::vector<TransportEvent> run(PreparedRequest prepared, EventRecorder& recorder) {
        auto handle = transport->start(std::move(prepared), recorder.sink());
        // Credit is counted in chunks, not bytes. A response split into more than 1000 chunks
        // would stop here and let the wait below fail.
        handle->grant(1000);
        EXPECT_TRUE(recorder.wait_for_end());
        return recorder.events();
    }

    static nlohmann::json echoed(EventRecorder& recorder) { return nlohmann::json::parse(recorder.body()); }

    static inline PeerProcess* server = nullptr;
    std::shared_ptr<CurlTransport> transport = CurlTransport::create({});
};

SharedBytes shared_bytes(std::size_t count) { return std::make_shared<const Bytes>(count, std::uint8_t{'b'}); }

TEST_F(CurlTransportTest, DeliversHeadChunksMetricsAndEndInOrder) {
    EventRecorder recorder;
    const auto events = run(request("GET", "/bytes/100"), recorder);
    // One head, at least one chunk, the metrics and the end make four. The number of chunks is
    // left open, because the network may split even a small body.
    ASSERT_GE(events.size(), 4u);
    const auto& head = std::get<event::Head>(events.front());
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.url, url("/bytes/100"));
    EXPECT_EQ(head.content_length, 100u);
    EXPECT_EQ(header_value(head.headers, "content-type"), "text/plain");
    EXPECT_EQ(recorder.body(), std::string(100, 'x'));
    // The metrics come directly before the end, so they are second to last however many chunks
    // there were.
    const auto& metrics = std::get<event::Metrics>(events[events.size() - 2]).metrics;
    EXPECT_EQ(metrics.http_version, "http/1.1");
    EXPECT_EQ(metrics.primary_ip, "127.0.0.1");
    EXPECT_EQ(metrics.bytes_received, 100u);
    EXPECT_TRUE(metrics.total.has_value());
    // Plain HTTP has no TLS handshake, and its time is reported as absent rather than as zero.
    EXPECT_FALSE(metrics.tls_handshake.has_value());
    EXPECT_TRUE(std::holds_alternative<event::End>(events.back()));
}

TEST_F(CurlTransportTest, BodyFlowsOnlyAgainstCredit) {
    EventRecorder recorder;
    auto handle = transport->start(request("GET", "/bytes/1000000"), recorder.sink());
    ASSERT_TRUE(recorder.wait_for<event::Head>());
    // That nothing arrives cannot be waited for as an event, so the test gives a wrong chunk 200
    // ms to show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(EventRecorder::count<event::Chunk>(recorder.events()), 0u) << "no chunk without credit";

    handle->grant(2);
    // The wait accepts two or more, so a surplus chunk does not hang it; the exact count is
    // checked after another pause.
    ASSERT_TRUE(recorder.wait_until([](const auto& events) { return EventRecorder::count<event::Chunk>(events) >= 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(EventRecorder::count<event::Chunk>(recorder.events()), 2u) << "the transfer pauses again";

    // Ample for the rest: the 1000000 bytes would need chunks of under 10 bytes on average to use
    // up 100000 credits.
    handle->grant(100000);
    ASSERT_TRUE(recorder.wait_for_end());
    EXPECT_EQ(recorder.body().size(), 1000000u);
    EXPECT_TRUE(std::holds_alternative<event::End>(recorder.events().back()));
}

TEST_F(CurlTransportTest, CancelEndsWithCancelledAndNothingAfter) {
    EventRecorder recorder;
    // No credit is granted before the cancellation, so the body cannot run to its end first and
    // the chunk count has to stay 0.
    auto handle = transport->start(request("GET", "/bytes/1000000"), recorder.sink());
    ASSERT_TRUE(recorder.wait_for<event::Head>());
    handle->cancel();
    // A second cancel must do nothing; the count of Failed events below would show a repeated
    // ending.
    handle->cancel();
    ASSERT_TRUE(recorder.wait_for_end());
    // Credit that arrives after the end must not bring the transfer back to life.
    handle->grant(100);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto events = recorder.events();
    EXPECT_EQ(std::get<event::Failed>(events.back()).error, Error(error::Cancelled{}));
    EXPECT_EQ(EventRecorder::count<event::Failed>(events), 1u);
    EXPECT_EQ(EventRecorder::count<event::Chunk>(events), 0u);
}

TEST_F(CurlTransportTest, SendsEachMethodWithOrWithoutItsBody) {
    // Requests without a body must still arrive with length 0 and unchunked, whatever the method.
    // The 70000 bytes of the last row are more than 65536, so that POST does not fit in one 64 KiB
    // buffer.
    const struct {
        std::string method;
        PreparedBody body;
        std::size_t length;
        bool chunked;
    } cases[] = {
        {"PUT", prepared::SharedBytes{shared_bytes(5000)}, 5000, false},
        {"PUT", prepared::None{}, 0, false},
        {"DELETE", prepared::SharedBytes{shared_bytes(7)}, 7, false},
        {"PROPFIND", prepared::None{}, 0, false},
        {"POST", prepared::None{}, 0, false},
        {"POST", prepared::SharedBytes{shared_bytes(70000)}, 70000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + std::to_string(c.length));
        // A new recorder for each case keeps the echo of one request out of the JSON parsed for
        // the next.
        EventRecorder recorder;
        run(request(c.method, "/echo", c.body), recorder);
        const auto echo = echoed(recorder);
        EXPECT_EQ(echo["method"], c.method);
        EXPECT_EQ(echo["length"], c.length);
        EXPECT_EQ(echo["chunked"], c.chunked);
    }
}

// Hands out a fixed text in small reads.
class TextSource final : public ByteSource {
public:
    explicit TextSource(std::string text) : m_text(std::move(text)) {}
    std::size_t read(std::span<std::uint8_t> buffer) override {
        // Limited by the buffer, by the text left and by 1000. With a buffer of at least 1000
        // bytes, the 12345 characters used below take twelve reads of 1000 and one of 345; the
        // next read returns 0, which marks the end.
        const std::size_t count = std::min<std::size_t>({buffer.size(), m_text.size() - m_offset, 1000});
        std::copy_n(m_text.data() + m_offset, count, buffer.data());
        m_offset += count;
        return count;
    }

private:
    std::string m_text;
    // Never passes the size of the text, because each read is limited to what is left. The
    // unsigned subtraction in read() therefore cannot wrap.
    std::size_t m_offset = 0;
};

TEST_F(CurlTransportTest, ReaderWithoutLengthIsSentChunkedOnceOnly) {
    // Both requests below share this slot. The first one uses up the reader, so the second finds
    // nothing to send and fails, rather than sending an empty or partial body.
    auto slot = std::make_shared<ReaderSlot>();
    const std::string text(12345, 'r');
    slot->reader = std::make_unique<TextSource>(text);
    EventRecorder recorder;
    run(request("PUT", "/echo", prepared::Reader{std::nullopt, slot}), recorder);
    const auto echo = echoed(recorder);
    EXPECT_EQ(echo["length"], text.size());
    EXPECT_EQ(echo["chunked"], true);
    // The length alone would not reveal blocks that were repeated or out of order; the digest
    // does.
    EXPECT_EQ(echo["sha256"], to_hex(Sha256::digest(text)));

    EventRecorder again;
    const auto events = run(request("PUT", "/echo", prepared::Reader{std::nullopt, slot}), again);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<event::Failed>(events[0]).error, Error(error::Io{"the request body stream was already sent"}));
}

TEST_F(CurlTransportTest, FileBodyIsStreamedAndAMissingFileFails) {
    kuv::testing::TempDir dir;
    const auto path = dir.path() / "body.bin";
    // The stream is a temporary, so it is flushed and closed at the end of this statement and all
    // 20000 bytes are on disk before the upload opens the file.
    std::ofstream(path) << std::string(20000, 'f');
    EventRecorder recorder;
    run(request("PUT", "/echo", prepared::File{path, 20000}), recorder);
    EXPECT_EQ(echoed(recorder)["length"], 20000);

    EventRecorder missing;
    // The size of 1 is merely claimed by the request. The missing file is noticed when the
    // transfer tries to open it, and the system's own error text is passed on.
    const auto events = run(request("PUT", "/echo", prepared::File{dir.path() / "absent", 1}), missing);
    EXPECT_EQ(std::get<event::Failed>(events.back()).error, Error(error::Io{"No such file or directory"}));
}

TEST_F(CurlTransportTest, ReportsUploadProgressUpToTheTotal) {
    EventRecorder recorder;
    run(request("PUT", "/echo", prepared::SharedBytes{shared_bytes(300000)}), recorder);
    const auto progress = recorder.all<event::UploadProgress>();
    ASSERT_FALSE(progress.empty());
    // The last report must reach the full total, so a progress display built on these events does
    // not stop short of the end.
    EXPECT_EQ(progress.back().sent, 300000u);
    EXPECT_EQ(progress.back().total, 300000u);
    // Equal neighbours count as sorted, so a repeated value is allowed but a step backwards is
    // not.
    EXPECT_TRUE(std::ranges::is_sorted(progress, {}, &event::UploadProgress::sent));
}

TEST_F(CurlTransportTest, SendsHeadersAndLeavesOutLinesWithNul) {
    auto prepared = request("GET", "/echo");
    // The explicit length 3 keeps the NUL inside the value; built from the literal alone, the
    // string would end at "a". libcurl takes header lines as C strings and would cut this one in
    // the same way, so the whole line is left out while its neighbours are still sent.
    prepared.headers = {{"X-One", "1"}, {"X-Bad", std::string("a\0b", 3)}, {"X-Two", "two words"}};
    EventRecorder recorder;
    run(std::move(prepared), recorder);
    const auto headers = echoed(recorder)["headers"];
    EXPECT_EQ(headers["x-one"], "1");
    EXPECT_EQ(headers["x-two"], "two words");
    EXPECT_FALSE(headers.contains("x-bad"));
}

TEST_F(CurlTransportTest, InterimResponseLeavesOnlyTheFinalHead) {
    EventRecorder recorder;
    const auto events = run(request("GET", "/continue"), recorder);
    ASSERT_EQ(EventRecorder::count<event::Head>(events), 1u);
    const auto& head = std::get<event::Head>(events.front());
    EXPECT_EQ(head.status, 201);
    EXPECT_EQ(header_value(head.headers, "x-final"), "yes");
    // Headers of the interim response must be dropped when the final one starts, or they would be
    // mixed into its head.
    EXPECT_FALSE(header_value(head.headers, "x-interim"));
    EXPECT_EQ(recorder.body(), "ok");
}

// libcurl itself refuses the line before our own check could.
TEST_F(CurlTransportTest, MalformedStatusLineFailsWithoutHead) {
    EventRecorder recorder;
    const auto events = run(request("GET", "/bad-status"), recorder);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(std::get<event::Failed>(events[0]).error.is<error::Io>());
}

TEST_F(CurlTransportTest, SecondRequestReusesTheConnection) {
    std::vector<TriState> reused;
    // run() returns only after the end of the transfer, so the first connection is idle and free
    // for reuse when the second round starts.
    for (int round = 0; round < 2; ++round) {
        EventRecorder recorder;
        run(request("GET", "/bytes/10"), recorder);
        const auto metrics = recorder.all<event::Metrics>();
        ASSERT_EQ(metrics.size(), 1u);
        reused.push_back(metrics[0].metrics.connection_reused);
    }
    EXPECT_EQ(reused, (std::vector{TriState::No, TriState::Yes}));
}

TEST_F(CurlTransportTest, RefusedTransfersReportTheirError) {
    PreparedRequest nul_url = request("GET", "/bytes/1");
    // As a C string this URL would lose its last character and turn into a valid request for
    // /bytes/1. It has to be refused instead, and the error carries the full URL with the NUL.
    nul_url.url += std::string(1, '\0');
    PreparedRequest nul_method = request(std::string("GE\0T", 4), "/bytes/1");
    PreparedRequest closed_port = request("GET", "/");
    // Nothing is expected to listen on port 1, so the connection is refused at once rather than
    // timing out.
    closed_port.url = "http://127.0.0.1:1/";
    const struct {
        std::string name;
        PreparedRequest request;
        Error error;
    } cases[] = {
        {"url with NUL", nul_url, error::BadUrl{nul_url.url}},
        {"method with NUL", nul_method, error::Unsupported{}},
        {"closed port", closed_port, error::Connect{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventRecorder recorder;
        const auto events = run(c.request, recorder);
        // A single event means that a refused transfer reports neither a head nor metrics before
        // its failure.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(std::get<event::Failed>(events[0]).error, c.error);
    }
}

TEST_F(CurlTransportTest, TwoTransportsShareTheWorker) {
    auto other = CurlTransport::create({});
    EventRecorder first;
    EventRecorder second;
    auto first_handle = transport->start(request("GET", "/bytes/50000"), first.sink());
    auto second_handle = other->start(request("GET", "/bytes/60000"), second.sink());
    // Credit is given only after both transfers have started, so they are open side by side. Their
    // sizes differ, which would expose chunks delivered to the wrong sink.
    first_handle->grant(1000);
    second_handle->grant(1000);
    ASSERT_TRUE(first.wait_for_end());
    ASSERT_TRUE(second.wait_for_end());
    EXPECT_EQ(first.body().size(), 50000u);
    EXPECT_EQ(second.body().size(), 60000u);
}

TEST_F(CurlTransportTest, PreparedRequestsCarryCookiesAndMultipartBodies) {
    auto jar = CookieJar::create();
    const auto client = Client::builder().cookies(cookie_choice::Jar{jar}).transport(transport).build();
    EventRecorder first;
    // The client only prepares the request, and the bare transport sends it. Nothing on this path
    // stores cookies, so the next line does it by hand with the scheme, host and path the response
    // came from.
    const auto events = run(*prepare_request(*client, Request(url("/cookie"))), first);
    jar->store({"http", "127.0.0.1", "/cookie"}, std::get<event::Head>(events.front()).headers);

    auto request = Request(url("/echo"), Method::Post);
    // A fixed boundary makes the body predictable to the byte. The two nullopt fields leave the
    // part without a file name and without a content type, as the expected text below shows.
    request.body = body::Multipart{{{Bytes{'v'}, "field", std::nullopt, std::nullopt}}, "b0undary"};
    EventRecorder second;
    // Prepared after the jar was filled; the Cookie header is added during preparation, so an
    // earlier call would have missed it.
    run(*prepare_request(*client, request), second);
    const auto echo = echoed(second);
    const std::string sent = "--b0undary\r\nContent-Disposition: form-data; name=\"field\"\r\n\r\nv\r\n--b0undary--\r\n";
    EXPECT_EQ(echo["headers"]["cookie"], "seen=yes") << "the cookie for a public suffix was refused";
    EXPECT_EQ(echo["headers"]["content-type"], "multipart/form-data; boundary=b0undary");
    // The size of a multipart body made of bytes is known in advance, so it is sent with a length.
    EXPECT_EQ(echo["chunked"], false);
    EXPECT_EQ(echo["sha256"], to_hex(Sha256::digest(sent)));
}

TEST(CurlTransportWebSocket, IsRefusedWithoutWebSocketSupportInLibcurl) {
    auto transport = CurlTransport::create({});
    if (transport->capabilities().has(TransportCapabilities::websocket)) GTEST_SKIP() << "libcurl can do WebSocket";
    std::vector<WebSocketEvent> events;
    auto sink = std::make_shared<const std::function<void(WebSocketEvent)>>(
        [&](WebSocketEvent event) { events.push_back(std::move(event)); });
    auto handle = transport->open_websocket({}, sink);
    // Checked without waiting, so the refusal has to reach the sink before open_websocket()
    // returns.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<ws_event::Error>(events[0]).error, Error(error::Unsupported{}));
    // Starts out empty, so a callback that is never called fails the comparison. The handle of a
    // refused socket still has to answer send(), and to do so before the call returns.
    std::optional<Error> sent;
    handle->send(ws::Text{"hello"}, [&](std::optional<Error> error) { sent = std::move(error); });
    EXPECT_EQ(sent, Error(error::Unsupported{}));
}

}  // namespace
