// The client's exchange against a simulated server: attempts, and byte limits.
#include <kuv/async/thread_parker.hpp>
#include <kuv/part-http/simulation.hpp>
#include <kuv/webdav/dav_client.hpp>

#include <gtest/gtest.h>

#include <atomic>

namespace kuv::webdav {
namespace {

using async::block_on;

http::ScriptedResponse reply(std::uint16_t status, http::Bytes body = {}) {
    http::ScriptedResponse response;
    response.status = status;
    if (!body.empty()) response.body.push_back(std::move(body));
    return response;
}

class ExchangeTest : public ::testing::Test {
protected:
    ExchangeTest() {
        simulation->add_http_route([](std::string_view, std::string_view) { return true; },
                                   [this](const http::PreparedRequest&) -> http::ScriptedResult {
                                       ++requests;
                                       return answer;
                                   });
        registry->set_simulation(simulation);
        auto options = DavOptions::create(*parse_endpoint("https://dav.example.org/me/"));
        options.registry = registry;
        options.policy.retry_base = std::chrono::milliseconds(5);
        client.emplace(DavClient::create(std::move(options)));
    }

    std::shared_ptr<http::Simulation> simulation = http::Simulation::create(std::make_shared<http::SystemClock>());
    std::shared_ptr<http::TransferRegistry> registry = http::TransferRegistry::create();
    std::atomic<int> requests = 0;
    http::ScriptedResult answer = reply(503);
    std::optional<DavClient> client;
};

TEST_F(ExchangeTest, TransientStatusesAreRetriedOnlyForRetriedKinds) {
    auto got = block_on(client->get("a"));
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().status(), 503);
    EXPECT_EQ(requests, 3);

    requests = 0;
    auto put = block_on(client->put("a", {1}, Precondition::none()));
    ASSERT_FALSE(put);
    EXPECT_EQ(put.error().status(), 503);
    EXPECT_EQ(requests, 1);

    requests = 0;
    answer = reply(501);
    EXPECT_EQ(block_on(client->get("a")).error().status(), 501);
    EXPECT_EQ(requests, 1);
}

TEST_F(ExchangeTest, RetriesWaitTheirBackoffOnTheClock) {
    auto options = DavOptions::create(*parse_endpoint("https://dav.example.org/me/"));
    options.registry = registry;
    options.policy.retry_base = std::chrono::milliseconds(100);
    auto patient = DavClient::create(std::move(options));
    const auto start = std::chrono::steady_clock::now();
    auto got = block_on(patient.get("a"));
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(got);
    EXPECT_EQ(requests, 3);
    // At least half of 200 ms after the first attempt and half of 400 ms after the second.
    EXPECT_GE(waited, std::chrono::milliseconds(300));
}

TEST_F(ExchangeTest, BodiesAreBounded) {
    auto limit = client->policy().max_request_bytes;
    EXPECT_EQ(block_on(client->put("a", http::Bytes(limit + 1), Precondition::none())).error(),
              DavError(dav_error::Limit{}));
    EXPECT_EQ(requests, 0);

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
