#include <kuv/part-http/activity_log.hpp>
#include <kuv/part-http/recording_transport.hpp>
#include <kuv/part-http/simulation.hpp>

#include "simulation_support.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using namespace kuv::http;
using kuv::http::testing::bytes;
using kuv::http::testing::ManualClock;
using kuv::http::testing::prepared;
using kuv::http::testing::Recorder;

TransferStats difference(const TransferStats& after, const TransferStats& before) {
    return {after.started - before.started,
            after.active - before.active,
            after.succeeded - before.succeeded,
            after.failed - before.failed,
            after.bytes_sent - before.bytes_sent,
            after.bytes_received - before.bytes_received,
            after.simulated_bytes_sent - before.simulated_bytes_sent,
            after.simulated_bytes_received - before.simulated_bytes_received};
}

TEST(ActivityLog, RegisteringAndFinishingCountInBothLogs) {
    auto log = ActivityLog::create();
    const auto process_before = ActivityLog::process_wide()->totals();
    auto ok = log->register_transfer("GET", "https://a/", false);
    auto bad = log->register_transfer("PUT", "https://b/", false);
    EXPECT_EQ(log->totals(), (TransferStats{2, 2, 0, 0, 0, 0, 0, 0}));
    ok->finish(std::nullopt);
    bad->finish("connection failed");
    bad->finish(std::nullopt);  // finished already: no change
    EXPECT_EQ(log->totals(), (TransferStats{2, 0, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(difference(ActivityLog::process_wide()->totals(), process_before), log->totals());
    EXPECT_EQ(bad->state().error, "connection failed");
    EXPECT_EQ(bad->state().stats, (TransferStats{1, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(bad->id(), ok->id() + 1);
}

TEST(ActivityLog, KeepsTheLatest256Records) {
    auto log = ActivityLog::create();
    auto first = log->register_transfer("GET", "https://first/", false);
    for (int i = 0; i < 256; ++i) log->register_transfer("GET", "https://n/" + std::to_string(i), false);
    const auto recent = log->recent();
    ASSERT_EQ(recent.size(), ActivityLog::capacity);
    EXPECT_EQ(recent.front()->url(), "https://n/0");
    // Dropped from the log, the record lives on with its transfer and still counts.
    first->add_bytes(10, 20);
    EXPECT_EQ(first->state().stats.bytes_received, 20u);
    EXPECT_EQ(log->totals().bytes_received, 20u);
}

TEST(ActivityLog, BytesAfterTheEndChangeNothing) {
    auto log = ActivityLog::create();
    auto record = log->register_transfer("GET", "https://a/", true);
    record->add_bytes(3, 4);
    record->raise_bytes_sent(10);
    record->raise_bytes_sent(5);  // below what is counted: no change
    record->finish(std::nullopt);
    record->add_bytes(100, 100);
    EXPECT_EQ(log->totals(), (TransferStats{1, 0, 1, 0, 10, 4, 10, 4}));
}

class RecordingTransportTest : public ::testing::Test {
protected:
    RecordingTransportTest() {
        simulation->add_http_route([](std::string_view, std::string_view) { return true; },
                                   [](const PreparedRequest&) -> ScriptedResult {
                                       ScriptedResponse response;
                                       response.body = {bytes("abc"), bytes("de")};
                                       return response;
                                   });
        simulation->add_websocket_route(
            [](std::string_view, std::string_view) { return true; },
            [](WebSocketMessage message) -> std::expected<WebSocketMessage, Error> { return message; });
    }

    RecordingTransport recording(bool simulated) {
        return RecordingTransport(std::make_shared<SimulatedTransport>(simulation), log, simulated);
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<Simulation> simulation = Simulation::create(clock);
    std::shared_ptr<ActivityLog> log = ActivityLog::create();
    Recorder<TransportEvent> events;
};

TEST_F(RecordingTransportTest, CountsBytesAndPassesEventsOn) {
    for (const bool simulated : {true, false}) {
        SCOPED_TRACE(simulated);
        const auto before = log->totals();
        auto transport = recording(simulated);
        auto request = prepared("PUT", "https://a/");
        request.body = prepared::SharedBytes{std::make_shared<const Bytes>(7, 'x')};
        auto handle = transport.start(std::move(request), events.sink());
        handle->grant(2);
        clock->advance(1s);
        EXPECT_EQ(events.take(), (std::vector<std::string>{"progress 7/7", "head 200 5", "chunk abc", "chunk de", "end"}));
        const auto added = difference(log->totals(), before);
        EXPECT_EQ(added, (TransferStats{1, 0, 1, 0, 7, 5, simulated ? 7u : 0u, simulated ? 5u : 0u}));
    }
}

TEST_F(RecordingTransportTest, ACancelledTransferStaysCancelled) {
    auto transport = recording(true);
    auto handle = transport.start(prepared("GET", "https://a/"), events.sink());
    handle->cancel();  // the transport then reports Failed(Cancelled)
    EXPECT_EQ(events.take(), std::vector<std::string>{"failed: request cancelled"});
    const auto record = log->recent().back();
    EXPECT_EQ(record->state().error, "cancelled");
    EXPECT_EQ(log->totals().failed, 1u);
}

TEST_F(RecordingTransportTest, AWebSocketClosedByItsCallerSucceeds) {
    auto transport = recording(true);
    Recorder<WebSocketEvent> ws_events;
    auto socket = transport.open_websocket(prepared("GET", "wss://a/"), ws_events.sink());
    bool sent = false;
    socket->send(ws::Text{"hello"}, [&](std::optional<Error> error) { sent = !error; });
    EXPECT_TRUE(sent);
    socket->grant(1);
    clock->run_due();
    socket->close(1000, "");
    EXPECT_EQ(ws_events.take(), (std::vector<std::string>{"open -", "message hello", "closed 1000 "}));
    EXPECT_EQ(log->totals(), (TransferStats{1, 0, 1, 0, 5, 5, 5, 5}));
}

}  // namespace
