// Whole exchanges through the libcurl transport against the scripted HTTP peer.
#include <kuv/part-http/buffered_body.hpp>
#include <kuv/part-http/client.hpp>

#include "peer_process.hpp"
#include "wait_for.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace {

using namespace kuv::http;
using kuv::http::testing::PeerProcess;
using kuv::http::testing::wait_for;

class ClientPeerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new PeerProcess({"python3", KUV_HTTP_PEER_SCRIPT}); }
    static void TearDownTestSuite() { delete std::exchange(server, nullptr); }
    void SetUp() override { ASSERT_NE(server->port(), 0) << "the HTTP peer did not start"; }

    static std::string url(std::string_view path) { return fmt::format("http://127.0.0.1:{}{}", server->port(), path); }

    ResponseResult fetch(std::string_view path, const std::shared_ptr<const Client>& with = nullptr) {
        auto future = (with ? with : client)->send(Request(url(path)));
        auto result = wait_for([&](const kuv::async::Waker& waker) { return future.poll(waker); });
        if (!result) return std::unexpected(Error(error::Io{"no answer in time"}));
        return std::move(*result);
    }

    static std::expected<std::string, Error> body_of(Response& response, std::uint64_t limit = 1 << 20) {
        BufferedBody buffered(std::move(response.body), limit, response.content_length);
        auto result = wait_for([&](const kuv::async::Waker& waker) { return buffered.poll(waker); });
        if (!result) return std::unexpected(Error(error::Io{"no body in time"}));
        if (!*result) return std::unexpected(result->error());
        return std::string((*result)->begin(), (*result)->end());
    }

    static std::shared_ptr<const Client> answering(Credential answer) {
        return Client::builder()
            .credentials_provider([answer](ChallengeQuery, DecisionResponder respond) { respond(answer); })
            .build();
    }

    static inline PeerProcess* server = nullptr;
    std::shared_ptr<const Client> client = Client::builder().build();
};

TEST_F(ClientPeerTest, FollowsARedirectChainWithItsCookies) {
    auto response = fetch("/redirect/3");
    ASSERT_TRUE(response) << response.error().to_string();
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->url, url("/redirect/0"));
    EXPECT_EQ(body_of(*response), "arrived");

    auto cookies = fetch("/set-and-redirect");
    ASSERT_TRUE(cookies);
    EXPECT_EQ(body_of(*cookies), "trip=1");
}

TEST_F(ClientPeerTest, AServerDeletesItsCookieWithMaxAgeZeroOrAPastExpiry) {
    const auto cookies_sent = [&](const std::shared_ptr<const Client>& with) {
        auto echo = fetch("/cookie-echo", with);
        return echo ? body_of(*echo).value_or("(no body)") : "(no answer)";
    };
    for (const char* deletion : {"flavour=; Max-Age=0; Path=/",
                                 "flavour=gone; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Path=/"}) {
        SCOPED_TRACE(deletion);
        const auto jar_holder = Client::builder().build();
        ASSERT_TRUE(fetch("/set-cookie?flavour=oat; Path=/", jar_holder));
        ASSERT_TRUE(fetch("/set-cookie?other=kept; Path=/", jar_holder));
        EXPECT_EQ(cookies_sent(jar_holder), "flavour=oat; other=kept");
        ASSERT_TRUE(fetch(fmt::format("/set-cookie?{}", deletion), jar_holder));
        EXPECT_EQ(cookies_sent(jar_holder), "other=kept");
    }
}

TEST_F(ClientPeerTest, TooManyRedirectsAndTheLimitOfThePolicy) {
    const auto short_leash = Client::builder().redirect_policy(RedirectPolicy{RedirectPolicy::Kind::Follow, 2}).build();
    EXPECT_EQ(fetch("/redirect/3", short_leash).error(), Error(error::TooManyRedirects{}));
    EXPECT_EQ(fetch("/redirect/2", short_leash)->status, 200);
}

TEST_F(ClientPeerTest, AnswersBasicBearerAndDigestChallenges) {
    struct Case {
        const char* path;
        Credential answer;
    };
    const Case cases[] = {
        {"/basic", credential::UserPassword{"u", "p"}},
        {"/bearer", credential::Bearer{"tok"}},
        {"/digest", credential::UserPassword{"u", "p"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto response = fetch(c.path, answering(c.answer));
        ASSERT_TRUE(response) << response.error().to_string();
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(body_of(*response), "welcome");
    }
    auto refused = fetch("/digest", answering(credential::UserPassword{"u", "wrong"}));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);
}

TEST_F(ClientPeerTest, ReadsChunkedAndSlowBodies) {
    auto chunked = fetch("/chunked");
    ASSERT_TRUE(chunked);
    EXPECT_EQ(body_of(*chunked), "one,two,three");
    auto slow = fetch("/slow");
    ASSERT_TRUE(slow);
    EXPECT_EQ(body_of(*slow), "sssss");
}

TEST_F(ClientPeerTest, BufferedBodiesStopAtTheirLimit) {
    auto declared = fetch("/bytes/5000");
    ASSERT_TRUE(declared);
    EXPECT_EQ(body_of(*declared, 4999).error(), Error(error::BodyTooLarge{4999}));
    auto streamed = fetch("/slow");
    ASSERT_TRUE(streamed);
    EXPECT_EQ(body_of(*streamed, 3).error(), Error(error::BodyTooLarge{3}));
    auto fits = fetch("/bytes/5000");
    ASSERT_TRUE(fits);
    EXPECT_EQ(body_of(*fits, 5000)->size(), 5000U);
}

TEST_F(ClientPeerTest, OverallTimeoutEndsAStalledExchange) {
    auto request = Request(url("/stall"));
    request.deadline = std::chrono::milliseconds(200);
    auto future = client->send(std::move(request));
    auto result = wait_for([&](const kuv::async::Waker& waker) { return future.poll(waker); });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error(), Error(error::Timeout{}));
}

}  // namespace
