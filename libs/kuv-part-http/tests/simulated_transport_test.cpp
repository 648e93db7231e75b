/*
 * Drives the simulated network through complete HTTP and WebSocket exchanges and compares the
 * recorded events as short texts. Except in the last test, time is manual: a started exchange
 * proceeds when the test advances the clock or runs the due steps, which makes exact millisecond
 * limits testable. Body chunks and WebSocket messages also need credit from grant(), while heads,
 * ends and failures do not. Taking the events empties the recorder, so each check sees what
 * happened since the one before. Handles have to be kept, because dropping one silently ends its
 * exchange.
 */
#include <kuv/part-http/simulation.hpp>

#include "simulation_support.hpp"

#include <gtest/gtest.h>

#include <condition_variable>

namespace {

using namespace std::chrono_literals;
using namespace kuv::http;
using kuv::http::testing::bytes;
using kuv::http::testing::ManualClock;
using kuv::http::testing::prepared;
using kuv::http::testing::Recorder;
using Texts = std::vector<std::string>;

// Ignores both method and URL, so a route using it takes every request.
RouteMatcher any_url() {
    return [](std::string_view, std::string_view) { return true; };
}

// Each element of body becomes one chunk and so costs one unit of credit. The fields not set here
// keep their defaults, and tests change delay or disconnect_after on the result.
ScriptedResponse scripted(std::uint16_t status, std::vector<Bytes> body = {}) {
    ScriptedResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

// The lambda owns a copy and returns a fresh one per call, so one route can answer several
// requests.
HttpResponder respond(ScriptedResponse response) {
    return [response](const PreparedRequest&) -> ScriptedResult { return response; };
}

// The members build on each other in declaration order: the simulation takes the clock and the
// transport takes the simulation. Settings changed on the simulation therefore affect the
// transport used by start(), even after an exchange has begun.
class SimulatedTransportTest : public ::testing::Test {
protected:
    std::shared_ptr<TransferHandle> start(PreparedRequest request) {
        return transport.start(std::move(request), events.sink());
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<Simulation> simulation = Simulation::create(clock);
    SimulatedTransport transport{simulation};
    Recorder<TransportEvent> events;
};

// The flags are compared as a whole array, so a change at a single position fails. The network
// status is read from the current settings, in the order expensive, constrained.
TEST_F(SimulatedTransportTest, ReportsItsCapabilitiesAndNetworkStatus) {
    const auto flags = transport.capabilities().flags;
    const std::array<std::uint8_t, 15> expected = {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0};
    EXPECT_EQ(flags, expected);
    simulation->update_settings([](SimulationSettings& s) {
        s.expensive = TriState::Yes;
        s.constrained = TriState::Unknown;
    });
    EXPECT_EQ(transport.network_status(), (NetworkStatus{TriState::Yes, TriState::Unknown}));
    EXPECT_TRUE(transport.reserved_list().empty());
}

// Without routes nothing is handled. A WebSocket route is enough for handles() to claim its URL,
// and intercept_all extends that to URLs without a route.
TEST_F(SimulatedTransportTest, HandlesOnlyWhatARouteOrInterceptAllTakes) {
    EXPECT_FALSE(simulation->handles("GET", "https://a/"));
    simulation->add_websocket_route([](std::string_view, std::string_view url) { return url == "wss://ws/"; },
                                    [](WebSocketMessage m) -> std::expected<WebSocketMessage, Error> { return m; });
    EXPECT_TRUE(simulation->handles("GET", "wss://ws/"));
    EXPECT_FALSE(simulation->handles("GET", "https://a/"));
    // Taken because of the WebSocket route, but no HTTP route answers it.
    auto handle = start(prepared("GET", "wss://ws/"));
    clock->run_due();
    EXPECT_EQ(events.take(), Texts{"failed: unexpected HTTP request: wss://ws/"});
    simulation->update_settings([](SimulationSettings& s) { s.intercept_all = true; });
    EXPECT_TRUE(simulation->handles("GET", "https://a/"));
}

// Three chunks against a credit of two: "c" waits until the next grant. The end follows the last
// chunk in the same advance and uses no credit. The last number in the head text is the body size
// in bytes.
TEST_F(SimulatedTransportTest, ChunksFlowOnlyAgainstCredit) {
    simulation->add_http_route(any_url(), respond(scripted(200, {bytes("a"), bytes("b"), bytes("c")})));
    auto handle = start(prepared("GET", "https://a/"));
    EXPECT_EQ(events.take(), Texts{});  // nothing before the clock runs
    clock->advance(1s);
    EXPECT_EQ(events.take(), Texts{"head 200 3"});
    handle->grant(2);
    clock->advance(1s);
    EXPECT_EQ(events.take(), (Texts{"chunk a", "chunk b"}));
    handle->grant(5);
    clock->advance(1s);
    EXPECT_EQ(events.take(), (Texts{"chunk c", "end"}));
    // Both calls come after the end and must be ignored; a cancel on a running exchange would
    // report "request cancelled".
    handle->grant(1);
    handle->cancel();  // finished: nothing more
    clock->advance(1h);
    EXPECT_EQ(events.take(), Texts{});
}

// The scripted two bytes are dropped, so the head announces 0 and the end arrives although no
// credit was granted.
TEST_F(SimulatedTransportTest, HeadAnd204And304CarryNoBody) {
    const std::pair<std::string, std::uint16_t> cases[] = {{"HEAD", 200}, {"GET", 204}, {"GET", 304}};
    for (const auto& [method, status] : cases) {
        SCOPED_TRACE(method + " " + std::to_string(status));
        // A new simulation per case leaves just that case's route in place, while the shared clock
        // simply runs on.
        auto sim = Simulation::create(clock);
        sim->add_http_route(any_url(), respond(scripted(status, {bytes("x"), bytes("y")})));
        // The transport is a temporary and is gone after this statement; the exchange lives on
        // through the handle.
        auto handle = SimulatedTransport(sim).start(prepared(method, "https://a/"), events.sink());
        clock->advance(1s);
        EXPECT_EQ(events.take(), (Texts{fmt::format("head {} 0", status), "end"}));
    }
}

// disconnect_after counts delivered chunks. With 3 all chunks arrive, but the failure takes the
// place of the end; with 0 not even the head is seen. The credit of 10 exceeds the chunk count, so
// it is never what stops the flow.
TEST_F(SimulatedTransportTest, ScriptedDisconnects) {
    const std::pair<std::uint64_t, Texts> cases[] = {
        {3, {"head 200 3", "chunk a", "chunk b", "chunk c", "failed: simulated connection failure"}},
        {1, {"head 200 3", "chunk a", "failed: simulated connection failure"}},
        {0, {"failed: simulated connection failure"}},
    };
    for (const auto& [after, expected] : cases) {
        SCOPED_TRACE(after);
        auto sim = Simulation::create(clock);
        auto response = scripted(200, {bytes("a"), bytes("b"), bytes("c")});
        response.disconnect_after = after;
        sim->add_http_route(any_url(), respond(response));
        auto handle = SimulatedTransport(sim).start(prepared("GET", "https://a/"), events.sink());
        handle->grant(10);
        clock->advance(1s);
        EXPECT_EQ(events.take(), expected);
    }
}

// The timeout runs from the last activity and is not paused by missing credit. The head at 1 s
// restarts it, which puts the deadline at 1 s + 5 s = 6 s. The chunk waits for a grant that never
// comes.
TEST_F(SimulatedTransportTest, InactivityTimesOutWithoutCredit) {
    simulation->update_settings([](SimulationSettings& s) { s.latency = 1s; });
    simulation->add_http_route(any_url(), respond(scripted(200, {bytes("a")})));
    auto handle = start(prepared("GET", "https://a/", 5s));
    clock->advance(1s);
    EXPECT_EQ(events.take(), Texts{"head 200 1"});
    clock->advance(4s + 999ms);  // 5 s since creation, but the head was 1 s in
    EXPECT_EQ(events.take(), Texts{});
    clock->advance(1ms);
    EXPECT_EQ(events.take(), Texts{"failed: request timed out"});
}

// Without chunks there is nothing to wait for, so the end follows the head with no grant at all.
TEST_F(SimulatedTransportTest, WithoutChunksEndNeedsNoCredit) {
    simulation->add_http_route(any_url(), respond(scripted(201)));
    auto handle = start(prepared("GET", "https://a/"));
    clock->advance(1s);
    EXPECT_EQ(events.take(), (Texts{"head 201 0", "end"}));
}

// At 1000 bytes per second the 2500-byte upload takes 2500 ms. With 100 ms latency and 50 ms delay
// the head is due at 2650 ms, and the upload progress is not reported before it either. The
// 500-byte chunk needs another 500 ms.
TEST_F(SimulatedTransportTest, BandwidthAndLatencyTimeTheSteps) {
    simulation->update_settings([](SimulationSettings& s) {
        s.bandwidth = 1000;
        s.latency = 100ms;
    });
    auto response = scripted(200, {Bytes(500, 'z')});
    response.delay = 50ms;
    simulation->add_http_route(any_url(), respond(response));
    auto request = prepared("PUT", "https://a/");
    request.body = prepared::SharedBytes{std::make_shared<const Bytes>(2500, 'q')};
    auto handle = start(std::move(request));
    handle->grant(1);
    clock->advance(2649ms);  // latency + 2.5 s of body + delay
    EXPECT_EQ(events.take(), Texts{});
    clock->advance(1ms);
    EXPECT_EQ(events.take(), (Texts{"progress 2500/2500", "head 200 500"}));
    clock->advance(499ms);
    EXPECT_EQ(events.take(), Texts{});
    clock->advance(1ms);
    const auto seen = events.take();  // the 500-byte chunk, then End at once
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "chunk " + std::string(500, 'z'));
    EXPECT_EQ(seen[1], "end");

    EXPECT_EQ(Simulation::transfer_time(3, 0), 3s);  // 0 counts as 1 byte per second
    // Without a bandwidth setting, transfers take no time, whatever their size.
    EXPECT_EQ(Simulation::transfer_time(3, std::nullopt), 0s);
}

// record_attempt() returns true when the attempt shall fail. A rate of 0 never fails and 1 does,
// while NaN counts as no failure. These decisions need no running exchange and no clock step.
TEST_F(SimulatedTransportTest, FailureDecisionsAreSeededAndJournaled) {
    simulation->update_settings([](SimulationSettings& s) { s.failure_rate = 0.0; });
    for (int i = 0; i < 50; ++i) EXPECT_FALSE(simulation->record_attempt("GET", "https://a/"));
    simulation->update_settings([](SimulationSettings& s) { s.failure_rate = 1.0; });
    EXPECT_TRUE(simulation->record_attempt("GET", "https://a/"));
    simulation->update_settings([](SimulationSettings& s) { s.failure_rate = std::numeric_limits<double>::quiet_NaN(); });
    EXPECT_FALSE(simulation->record_attempt("GET", "https://a/"));

    // Each call starts from a new simulation, so the sequence depends on the seed alone. With 64
    // draws at even odds, two seeds agreeing by chance is practically excluded.
    const auto outcomes = [this](std::uint64_t seed) {
        auto sim = Simulation::create(clock);
        sim->update_settings([seed](SimulationSettings& s) {
            s.failure_rate = 0.5;
            s.seed = seed;
        });
        std::vector<bool> result;
        for (int i = 0; i < 64; ++i) result.push_back(sim->record_attempt("GET", "https://b/"));
        return result;
    };
    EXPECT_EQ(outcomes(7), outcomes(7));
    EXPECT_NE(outcomes(7), outcomes(8));

    // The journal drops its oldest entries. After 300 more attempts the front is number 44, so
    // entries 44 to 299 remain, which is 256.
    for (int i = 0; i < 300; ++i) simulation->record_attempt("POST", "https://j/" + std::to_string(i));
    const auto journal = simulation->journal();
    ASSERT_EQ(journal.size(), Simulation::journal_capacity);
    EXPECT_EQ(journal.front().url, "https://j/44");
    // The last URL was tried once, so its attempt number is 1 despite the hundreds of attempts on
    // other URLs.
    EXPECT_EQ(journal.back().attempt, 1u);
}

// Both causes give the same failure text, so the rate is reset to 0 before the second part to
// leave offline as the sole cause.
TEST_F(SimulatedTransportTest, InjectedFailureAndOfflineFailTheAttempt) {
    simulation->add_http_route(any_url(), respond(scripted(200)));
    simulation->update_settings([](SimulationSettings& s) { s.failure_rate = 1.0; });
    auto failed = start(prepared("GET", "https://a/"));
    clock->advance(1s);
    EXPECT_EQ(events.take(), Texts{"failed: simulated connection failure"});

    simulation->update_settings([](SimulationSettings& s) {
        s.failure_rate = 0.0;
        s.latency = 1s;
    });
    auto cut = start(prepared("GET", "https://a/"));
    // Set after the start but within the 1 s latency: going offline also cuts an exchange that is
    // already under way.
    simulation->update_settings([](SimulationSettings& s) { s.offline = true; });
    clock->advance(2s);
    EXPECT_EQ(events.take(), Texts{"failed: simulated connection failure"});
}

// A pause holds back the head but does not stop the timeout. The first exchange resumes after 500
// ms of its 1 s and completes; the second stays paused and times out on schedule.
TEST_F(SimulatedTransportTest, PausedHoldsDeliveriesButNotTheWatchdog) {
    simulation->add_http_route(any_url(), respond(scripted(200)));
    simulation->update_settings([](SimulationSettings& s) { s.paused = true; });
    auto held = start(prepared("GET", "https://a/", 1s));
    clock->advance(500ms);
    EXPECT_EQ(events.take(), Texts{});
    simulation->update_settings([](SimulationSettings& s) { s.paused = false; });
    // Resuming does not deliver by itself; the clock has to move on before the held events appear.
    clock->advance(10ms);
    EXPECT_EQ(events.take(), (Texts{"head 200 0", "end"}));

    simulation->update_settings([](SimulationSettings& s) { s.paused = true; });
    auto timed_out = start(prepared("GET", "https://a/", 1s));
    clock->advance(1s);
    EXPECT_EQ(events.take(), Texts{"failed: request timed out"});
}

// The two ways out differ: cancel() reports the failure at once, before the clock moves, while
// dropping the handle reports nothing.
TEST_F(SimulatedTransportTest, CancelAndReleaseEndTheExchange) {
    simulation->add_http_route(any_url(), respond(scripted(200)));
    auto handle = start(prepared("GET", "https://a/"));
    handle->cancel();
    EXPECT_EQ(events.take(), Texts{"failed: request cancelled"});
    clock->advance(1h);
    EXPECT_EQ(events.take(), Texts{});

    start(prepared("GET", "https://a/"));  // handle dropped at once
    clock->advance(1h);
    EXPECT_EQ(events.take(), Texts{});
    // Release also has to remove the scheduled steps, including the timeout, or they would stay on
    // the clock.
    EXPECT_EQ(clock->pending(), 0u);
}

// An error from the responder is not reported early: it waits out the latency like a head would
// and then reaches the sink as the exchange's failure.
TEST_F(SimulatedTransportTest, ResponderErrorsArriveAfterTheDelay) {
    simulation->update_settings([](SimulationSettings& s) { s.latency = 1s; });
    simulation->add_http_route(any_url(), [](const PreparedRequest&) -> ScriptedResult {
        return std::unexpected(Error(error::Status{503}));
    });
    auto handle = start(prepared("GET", "https://a/"));
    clock->advance(999ms);
    EXPECT_EQ(events.take(), Texts{});
    clock->advance(1ms);
    EXPECT_EQ(events.take(), Texts{"failed: unexpected status 503"});
}

// Adds a second recorder for socket events, so they stay apart from HTTP events. The simulation
// and the manual clock are those of the base fixture.
class SimulatedWebSocketTest : public SimulatedTransportTest {
protected:
    std::shared_ptr<WebSocketHandle> open(std::string url, std::chrono::nanoseconds timeout = 30s) {
        auto request = prepared("GET", std::move(url), timeout);
        // The echo test expects "open chat", the first of these two offers.
        request.subprotocols = {"chat", "other"};
        return transport.open_websocket(std::move(request), ws_events.sink());
    }

    // Sends and returns the completion's answer: "ok" or the error text.
    static std::string send(WebSocketHandle& socket, WebSocketMessage message) {
        // The completion writes to this local by reference, so it must run before send() returns.
        // If it does not, "not called" comes back and the comparison fails.
        std::string answer = "not called";
        socket.send(std::move(message), [&answer](std::optional<Error> error) {
            answer = error ? error->to_string() : "ok";
        });
        return answer;
    }

    void echo_route() {
        simulation->add_websocket_route(
            [](std::string_view, std::string_view url) { return url.starts_with("wss://echo/"); },
            [](WebSocketMessage message) -> std::expected<WebSocketMessage, Error> { return message; });
    }

    Recorder<WebSocketEvent> ws_events;
};

// The first message is accepted before the socket is open, but its echo waits for both the open
// step and one unit of credit. After close(), sends and confirm_open() answer with "request
// cancelled".
TEST_F(SimulatedWebSocketTest, OpensEchoesAgainstCreditAndCloses) {
    echo_route();
    simulation->update_settings([](SimulationSettings& s) { s.latency = 20ms; });
    auto socket = open("wss://echo/");
    EXPECT_EQ(send(*socket, ws::Text{"one"}), "ok");  // sends do not wait for the open step
    clock->advance(20ms);
    EXPECT_EQ(ws_events.take(), Texts{"open chat"});
    socket->grant(1);
    clock->run_due();
    EXPECT_EQ(ws_events.take(), Texts{"message one"});
    std::string confirmed;
    socket->confirm_open([&](std::optional<Error> e) { confirmed = e ? e->to_string() : "ok"; });
    EXPECT_EQ(confirmed, "ok");
    // The closed event arrives during this call, with no clock step and no credit.
    socket->close(1000, "bye");
    EXPECT_EQ(ws_events.take(), Texts{"closed 1000 bye"});
    EXPECT_EQ(send(*socket, ws::Text{"late"}), "request cancelled");
    socket->confirm_open([&](std::optional<Error> e) { confirmed = e ? e->to_string() : "ok"; });
    EXPECT_EQ(confirmed, "request cancelled");
}

// The order decides the error. A send before the open step fails at once and ends the socket as
// unsupported. Left alone, the second socket reaches its open step and reports a connection
// failure.
TEST_F(SimulatedWebSocketTest, WithoutARouteTheOpenFailsAndSendsAreUnsupported) {
    simulation->add_http_route(any_url(), respond(scripted(200)));  // an HTTP route does not open sockets
    auto socket = open("wss://nowhere/");
    EXPECT_EQ(send(*socket, ws::Text{"x"}), "not supported on this platform");
    EXPECT_EQ(ws_events.take(), Texts{"error: not supported on this platform"});

    auto second = open("wss://nowhere/");
    clock->run_due();
    EXPECT_EQ(ws_events.take(), Texts{"error: simulated connection failure"});
}

// No credit is granted and the clock does not run while sending, so each reply stays queued and
// the limit of 64 is reached exactly. The refusal concerns that one message: the socket still
// opens and delivers the others.
TEST_F(SimulatedWebSocketTest, The65thWaitingReplyIsRefused) {
    echo_route();
    auto socket = open("wss://echo/");
    for (int i = 0; i < 64; ++i) ASSERT_EQ(send(*socket, ws::Text{std::to_string(i)}), "ok");
    EXPECT_EQ(send(*socket, ws::Text{"64"}), "simulated WebSocket queue full");
    socket->grant(100);
    clock->run_due();
    const auto seen = ws_events.take();
    ASSERT_EQ(seen.size(), 65u);  // the open and the 64 queued replies
    // The numbering starts at 0, so 63 is the last accepted message and "64" was not queued.
    EXPECT_EQ(seen.back(), "message 63");
}

// The pause prevents the open step, but the 1 s deadline still applies. Nothing is reported at 999
// ms; the error is expected by 1019 ms, so the test does not pin the exact millisecond.
TEST_F(SimulatedWebSocketTest, PausedOpenFailsAtItsDeadline) {
    echo_route();
    simulation->update_settings([](SimulationSettings& s) { s.paused = true; });
    auto socket = open("wss://echo/", 1s);
    clock->advance(999ms);
    EXPECT_EQ(ws_events.take(), Texts{});
    clock->advance(20ms);
    EXPECT_EQ(ws_events.take(), Texts{"error: request timed out"});
}

// A Close returned by the handler is acted on during send() and is not queued like other replies.
// It needs no credit or clock step, and it ends the socket before the open event was delivered.
TEST_F(SimulatedWebSocketTest, AHandlerCloseReplyClosesTheSocket) {
    simulation->add_websocket_route(any_url(), [](WebSocketMessage) -> std::expected<WebSocketMessage, Error> {
        return ws::Close{4000, "done"};
    });
    auto socket = open("wss://x/");
    EXPECT_EQ(send(*socket, ws::Binary{bytes("b")}), "ok");
    EXPECT_EQ(ws_events.take(), Texts{"closed 4000 done"});
}

// The real clock: steps run on the "kuv-timers" thread.
TEST(SimulatedTransportOnSystemClock, DeliversThroughTheTimerThread) {
    auto simulation = Simulation::create(std::make_shared<SystemClock>());
    simulation->add_http_route(any_url(), respond(scripted(200, {bytes("a")})));
    // The sink runs on the timer thread and captures these three by reference, so the mutex guards
    // the list. They are declared before the sink and the handle and are therefore destroyed after
    // them.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> seen;
    auto sink = std::make_shared<const std::function<void(TransportEvent)>>([&](TransportEvent event) {
        std::lock_guard lock(mutex);
        seen.push_back(kuv::http::testing::describe(event));
        changed.notify_all();
    });
    auto handle = SimulatedTransport(simulation).start(prepared("GET", "https://a/"), sink);
    handle->grant(1);
    std::unique_lock lock(mutex);
    // The predicate also covers events that arrived before the wait began. After 30 s without all
    // three, the wait ends and the comparison below fails, so a lost event cannot hang the test.
    changed.wait_for(lock, 30s, [&] { return seen.size() >= 3; });
    EXPECT_EQ(seen, (Texts{"head 200 1", "chunk a", "end"}));
}

}  // namespace
