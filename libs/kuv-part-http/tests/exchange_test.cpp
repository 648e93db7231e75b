// Exchanges driven by hand: the head, the credit-paced body, cancellation,
// failures, time-outs and buffered bodies.
#include <kuv/part-http/buffered_body.hpp>
#include <kuv/part-http/client.hpp>
#include <kuv/part-http/simulation.hpp>
#include <kuv/part-http/testing/manual_clock.hpp>

#include "exchange_support.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kuv::http;
using namespace kuv::http::testing;

// The test plays the network: each event sent on the HandTransfer passes through the exchange
// before send() returns, so results can be checked on the next line without waiting.
class ExchangeTest : public ::testing::Test {
protected:
    ResponseFuture send(Request request = Request("http://127.0.0.1/file")) { return client->send(std::move(request)); }

    // Sends a request and delivers a 200 head: the body stream with its transfer.
    BodyStream streaming() {
        auto future = send();
        transport->last().head(200);
        auto response = ready(future);
        EXPECT_TRUE(response.has_value());
        return std::move(response->body);
    }

    std::shared_ptr<HandTransport> transport = std::make_shared<HandTransport>();
    std::shared_ptr<const Client> client =
        Client::builder().cookies(cookie_choice::Disabled{}).transport(transport).build();
    CountingWaker counter;
};

TEST_F(ExchangeTest, HeadReachesTheFutureWithItsUrlAndLength) {
    auto future = send();
    // This poll finds nothing and leaves the waker behind; the head then calls it exactly once. A
    // poll made after the head needs no waker.
    EXPECT_FALSE(future.poll(counter.waker()));
    transport->last().send(event::Head{201, {{"X-Test", "1"}}, "http://127.0.0.1/file", 12});
    EXPECT_EQ(*counter.calls, 1);
    auto response = ready(future);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 201);
    // The header arrived as "X-Test": lookup ignores case.
    EXPECT_EQ(response->header("x-test"), "1");
    EXPECT_EQ(response->content_length, 12U);
    EXPECT_EQ(response->url, "http://127.0.0.1/file");
}

TEST_F(ExchangeTest, BodyIsPacedByAWindowOfFourChunks) {
    auto body = streaming();
    auto& transfer = transport->last();
    EXPECT_EQ(transfer.granted, 4U);
    // Leaves the waker with the empty body. The first chunk uses it up, so four chunks make one
    // call and not four.
    EXPECT_TRUE(std::holds_alternative<body_event::Pending>(body.poll_chunk(counter.waker())));
    for (const auto* text : {"a", "b", "c", "d"}) transfer.send(event::Chunk{bytes_of(text)});
    EXPECT_EQ(*counter.calls, 1);

    // One taken leaves three queued: no new credit yet.
    EXPECT_EQ(text_of(std::get<body_event::Chunk>(body.poll_chunk(counter.waker())).bytes), "a");
    EXPECT_EQ(transfer.granted, 4U);
    // Two taken: topped up to four again.
    EXPECT_EQ(text_of(std::get<body_event::Chunk>(body.poll_chunk(counter.waker())).bytes), "b");
    // `granted` adds up over the whole transfer: the 4 from the start plus 2 for the chunks taken.
    // Credit is returned for two chunks together, not after each one.
    EXPECT_EQ(transfer.granted, 6U);

    TransferMetrics metrics;
    metrics.bytes_received = 4;
    transfer.send(event::Metrics{metrics});
    // The end arrives while "c" and "d" are still queued. It must not overtake them, and once
    // reached it is reported again on each further poll.
    transfer.send(event::End{});
    EXPECT_EQ(text_of(std::get<body_event::Chunk>(body.poll_chunk(counter.waker())).bytes), "c");
    EXPECT_EQ(text_of(std::get<body_event::Chunk>(body.poll_chunk(counter.waker())).bytes), "d");
    EXPECT_TRUE(std::holds_alternative<body_event::EndOfStream>(body.poll_chunk(counter.waker())));
    EXPECT_TRUE(std::holds_alternative<body_event::EndOfStream>(body.poll_chunk(counter.waker())));
    ASSERT_TRUE(body.take_metrics());
    // A second call still finds the metrics: reading them does not use them up.
    EXPECT_EQ(body.take_metrics()->bytes_received, 4U);
    EXPECT_FALSE(transfer.cancelled);
}

TEST_F(ExchangeTest, MetricsAreNoneBeforeTheTransportGivesThem) {
    auto body = streaming();
    EXPECT_FALSE(body.take_metrics());
}

TEST_F(ExchangeTest, DroppingTheFutureBeforeTheHeadCancelsTheTransfer) {
    { auto future = send(); }
    auto& transfer = transport->last();
    EXPECT_TRUE(transfer.cancelled);
    // cancel() has already dropped the sink, so this head goes nowhere. The transfer object itself
    // is still there because the transport keeps it.
    transfer.head(200);  // arrives late: dropped
}

TEST_F(ExchangeTest, DroppingTheBodyBeforeItsEndCancelsAndAfterItDoesNothing) {
    { auto body = streaming(); }
    EXPECT_TRUE(transport->last().cancelled);

    auto body = streaming();
    transport->last().send(event::End{});
    EXPECT_TRUE(std::holds_alternative<body_event::EndOfStream>(body.poll_chunk(counter.waker())));
    // Assigning an empty stream drops the old one. Its end has been read, so there is nothing left
    // to cancel.
    body = BodyStream();
    EXPECT_FALSE(transport->last().cancelled);
}

// Where an error surfaces depends on the head: before it, the future fails; after it, the body
// does. The body reports the error once and then acts like a finished stream.
TEST_F(ExchangeTest, TransportErrorsReachTheHeadOrTheBodyOnce) {
    auto future = send();
    transport->last().send(event::Failed{error::Connect{}});
    EXPECT_EQ(ready(future).error(), Error(error::Connect{}));

    auto body = streaming();
    transport->last().send(event::Failed{error::Io{"reset"}});
    EXPECT_EQ(std::get<body_event::Failed>(body.poll_chunk(counter.waker())).error, Error(error::Io{"reset"}));
    EXPECT_TRUE(std::holds_alternative<body_event::EndOfStream>(body.poll_chunk(counter.waker())));
}

// Without this error the future would stay pending for good, as no further event can come.
TEST_F(ExchangeTest, EndWithoutAHeadIsAnError) {
    auto future = send();
    transport->last().send(event::End{});
    EXPECT_EQ(ready(future).error(), Error(error::Io{"the exchange ended without a response"}));
}

// The future is ready straight after send(), with no event from a transport.
TEST_F(ExchangeTest, RequestThatCannotBePreparedFailsWithoutATransfer) {
    auto future = send(Request("not a url"));
    EXPECT_TRUE(ready(future).error().is<error::BadUrl>());
    EXPECT_TRUE(transport->transfers.empty());
}

TEST_F(ExchangeTest, KeyPinsAreRefusedWithoutNetworkActivity) {
    // Pins belong to the client, so this needs one of its own; it shares the fixture's transport
    // to show that no transfer was started there.
    const auto pinned = Client::builder().transport(transport).key_pins({KeyPin{"*", std::nullopt}}).build();
    auto future = pinned->send(Request("https://example.org/"));
    EXPECT_EQ(ready(future).error(), Error(error::Unsupported{}));
    EXPECT_TRUE(transport->transfers.empty());
}

TEST_F(ExchangeTest, UploadProgressReachesTheObserver) {
    // Declared before the future because the callback writes to it by reference.
    std::vector<std::uint64_t> seen;
    auto future = send(Request("http://127.0.0.1/up", Method::Put).progress_callback([&](std::uint64_t sent, auto) {
        seen.push_back(sent);
    }));
    transport->last().send(event::UploadProgress{10, 20});
    EXPECT_EQ(seen, std::vector<std::uint64_t>{10});
}

TEST_F(ExchangeTest, BufferedBodyCollectsUpToItsLimit) {
    struct Case {
        std::vector<std::string> chunks;
        std::optional<std::uint64_t> declared;
        bool fits;
    };
    // The limit is 5 bytes and may be reached but not passed: 3 + 2 fits, 3 + 3 does not. A
    // declared length of 6 is refused although no chunk arrives, while a declared 5 with 5 bytes
    // is accepted.
    const Case cases[] = {
        {{"abc", "de"}, std::nullopt, true},
        {{"abc", "def"}, std::nullopt, false},
        {{}, 6, false},
        {{"abcde"}, 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunks.size());
        BufferedBody buffered(streaming(), 5, c.declared);
        auto& transfer = transport->last();
        for (const auto& chunk : c.chunks) transfer.send(event::Chunk{bytes_of(chunk)});
        transfer.send(event::End{});
        // Chunks and end are already queued, so a single poll has to work through all of them and
        // give the final result.
        auto result = buffered.poll(counter.waker());
        ASSERT_TRUE(result);
        if (c.fits) {
            ASSERT_TRUE(*result);
            EXPECT_EQ(result->value().size(), c.declared.value_or(5));
        } else {
            EXPECT_EQ(result->error(), Error(error::BodyTooLarge{5}));
            EXPECT_EQ(result->error().to_string(), "response exceeds 5 bytes");
        }
    }
}

TEST_F(ExchangeTest, BufferedBodyStopsTheTransferPastItsLimit) {
    BufferedBody buffered(streaming(), 3);
    // Nothing has arrived, so the result is pending and not an empty body.
    EXPECT_FALSE(buffered.poll(counter.waker()));
    transport->last().send(event::Chunk{bytes_of("abcd")});
    // Four bytes against a limit of 3: the error comes without waiting for the end, and the
    // transfer is cancelled while `buffered` still exists.
    auto result = buffered.poll(counter.waker());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error(), Error(error::BodyTooLarge{3}));
    EXPECT_TRUE(transport->last().cancelled);
}

// Over a simulation on a manual clock, so that time-outs fire when the test says.
class SimulatedExchangeTest : public ::testing::Test {
protected:
    // Runs after all members are set up, so the client is already built on the registry when the
    // simulation is attached to it. The answer is due 10 seconds after the request, twice the
    // client's limit of 5.
    SimulatedExchangeTest() {
        registry->set_simulation(simulation);
        simulation->add_http_route([](std::string_view, std::string_view url) { return url.starts_with("https://sim/"); },
                                   [](const PreparedRequest&) -> ScriptedResult {
                                       ScriptedResponse response;
                                       response.body = {bytes_of("late")};
                                       response.delay = std::chrono::seconds(10);
                                       return response;
                                   });
    }

    // Declared first because the simulation is created from it.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<Simulation> simulation = Simulation::create(clock);
    std::shared_ptr<TransferRegistry> registry = TransferRegistry::create();
    std::shared_ptr<const Client> client =
        Client::builder().cookies(cookie_choice::Disabled{}).based_on(registry).request_timeout(std::chrono::seconds(5)).build();
};

TEST_F(SimulatedExchangeTest, OverallTimeoutEndsAWaitingExchange) {
    auto future = client->send(Request("https://sim/slow"));
    // At 4 seconds the exchange is still waiting; one more second reaches the limit of 5 exactly,
    // and that is enough to end it.
    clock->advance(std::chrono::seconds(4));
    EXPECT_FALSE(future.poll({}));
    clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(ready(future).error(), Error(error::Timeout{}));
    // Moves on to 15 seconds, past the scripted answer at 10, which must not disturb an exchange
    // that has already ended.
    clock->advance(std::chrono::seconds(10));
}

TEST_F(SimulatedExchangeTest, RequestDeadlineOverridesTheClientsAndAReleasedExchangeIgnoresIt) {
    auto request = Request("https://sim/slow");
    // 20 seconds replaces the client's 5, so the answer at 10 gets through; with the client's
    // limit the exchange would have timed out halfway.
    request.deadline = std::chrono::seconds(20);
    auto future = client->send(std::move(request));
    clock->advance(std::chrono::seconds(10));
    auto response = ready(future);
    ASSERT_TRUE(response);
    BufferedBody buffered(std::move(response->body), 100);
    auto body = buffered.poll({});
    ASSERT_TRUE(body && *body);
    EXPECT_EQ(text_of(**body), "late");

    { auto dropped = client->send(Request("https://sim/slow")); }
    // Passes both the 5-second limit and the 10-second answer of the dropped exchange. There is no
    // result to check: neither may touch what has been released.
    clock->advance(std::chrono::seconds(30));
}

}  // namespace
