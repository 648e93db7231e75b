// The client's exchange against a simulated server: attempts, and byte limits.
#include <kuv/async/thread_parker.hpp>
#include <kuv/part-http/simulation.hpp>
#include <kuv/webdav/dav_client.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

namespace kuv::webdav {
namespace {

using async::block_on;

// An empty body leaves the list of chunks empty instead of adding a chunk of no bytes.
http::ScriptedResponse reply(std::uint16_t status, http::Bytes body = {}) {
    http::ScriptedResponse response;
    response.status = status;
    if (!body.empty()) response.body.push_back(std::move(body));
    return response;
}

class ExchangeTest : public ::testing::Test {
protected:
    ExchangeTest() {
        // The route takes every host and path, counts the request and returns what `answer` holds
        // at that moment, so a test changes the server's behaviour by assigning to `answer`.
        simulation->add_http_route([](std::string_view, std::string_view) { return true; },
                                   [this](const http::PreparedRequest&) -> http::ScriptedResult {
                                       ++requests;
                                       return answer;
                                   });
        registry->set_simulation(simulation);
        auto options = DavOptions::create(*parse_endpoint("https://dav.example.org/me/"));
        options.registry = registry;
        // Keeps real waits short: a case with six attempts goes through five backoffs.
        options.policy.retry_base = std::chrono::milliseconds(5);
        client.emplace(DavClient::create(std::move(options)));
    }

    std::shared_ptr<http::Simulation> simulation = http::Simulation::create(std::make_shared<http::SystemClock>());
    std::shared_ptr<http::TransferRegistry> registry = http::TransferRegistry::create();
    // Counts retries as well as first requests, so it equals the number of attempts made.
    std::atomic<int> requests = 0;
    http::ScriptedResult answer = reply(503);
    // Optional because the client is created in the constructor body, after the registry has been
    // given the simulation.
    std::optional<DavClient> client;
};

// Refusals for load are retried for every method, since nothing was applied;
// other transient failures only for the kinds that may be repeated.
TEST_F(ExchangeTest, TransientStatusesAreRetriedForRetriedKindsAndRefusalsForLoadForEvery) {
    struct Case {
        const char* name;
        std::uint16_t status;
        std::function<DavResult<DavResponse>(DavClient&)> send;
        int attempts;
    };
    const auto get = [](DavClient& c) { return block_on(c.get("a")); };
    const auto put = [](DavClient& c) { return block_on(c.put("a", {1}, Precondition::if_absent())); };
    const auto mkcol = [](DavClient& c) { return block_on(c.mkcol("a/")); };
    // The counts include the first request. A GET answered 500 is sent three times, while 503 and
    // 429 allow six attempts even for PUT and MKCOL. A 501 is not taken as transient, so GET stops
    // after one.
    const std::vector<Case> cases = {
        {"GET 500", 500, get, 3},   {"GET 501", 501, get, 1},     {"PUT 500", 500, put, 1},
        {"GET 503", 503, get, 6},   {"PUT 503", 503, put, 6},     {"PUT 429", 429, put, 6},
        {"MKCOL 503", 503, mkcol, 6}, {"MKCOL 429", 429, mkcol, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one client and one route, so the counter must start again for each.
        requests = 0;
        answer = reply(c.status);
        auto sent = c.send(*client);
        ASSERT_FALSE(sent);
        EXPECT_EQ(sent.error().status(), c.status);
        EXPECT_EQ(requests, c.attempts);
    }
}

TEST_F(ExchangeTest, RetriesWaitTheirBackoffOnTheClock) {
    answer = reply(500);
    // A second client with a longer base, so that the waits can be measured; sharing the registry
    // sends its requests through the same route and counter.
    auto options = DavOptions::create(*parse_endpoint("https://dav.example.org/me/"));
    options.registry = registry;
    options.policy.retry_base = std::chrono::milliseconds(100);
    auto patient = DavClient::create(std::move(options));
    // A steady clock keeps a change of the system time from distorting the measured wait.
    const auto start = std::chrono::steady_clock::now();
    auto got = block_on(patient.get("a"));
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(got);
    EXPECT_EQ(requests, 3);
    // At least half of 200 ms after the first attempt and half of 400 ms after the second.
    EXPECT_GE(waited, std::chrono::milliseconds(300));
}

TEST_F(ExchangeTest, BodiesAreBounded) {
    // One byte over the limit is refused before anything is sent, hence the request count of zero.
    auto limit = client->policy().max_request_bytes;
    EXPECT_EQ(block_on(client->put("a", http::Bytes(limit + 1), Precondition::none())).error(),
              DavError(dav_error::Limit{}));
    EXPECT_EQ(requests, 0);

    // A body of this size also exceeds the response limit. The error arrives wrapped as a
    // transport error, and the single request shows that it is not retried even for GET.
    answer = reply(200, http::Bytes(limit + 1));
    auto got = block_on(client->get("a"));
    ASSERT_FALSE(got);
    const auto* transport = got.error().get_if<dav_error::Transport>();
    ASSERT_NE(transport, nullptr);
    EXPECT_TRUE(transport->source.is<http::error::BodyTooLarge>());
    EXPECT_EQ(requests, 1);
}

}  // namespace
}  // namespace kuv::webdav
