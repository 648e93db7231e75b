// Redirects: the next hop's request, the hops refused, and exchanges following them.
#include <kuv/part-http/client.hpp>

#include "client/redirect.hpp"
#include "exchange_support.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kuv::http;
using namespace kuv::http::testing;

// For literals that are known to parse: the result is dereferenced without a check.
Url url(std::string_view text) { return *Url::parse(text); }

// POST turns into GET on 301 and 302 but survives 307 and 308. PUT survives 301 and turns into GET
// on 303, while HEAD stays HEAD there.
TEST(RedirectRequest, RewritesMethodAndBodyByStatus) {
    struct Case {
        Method method;
        std::uint16_t status;
        Method expected;
    };
    const Case cases[] = {
        {Method::Post, 302, Method::Get}, {Method::Post, 301, Method::Get}, {Method::Post, 307, Method::Post},
        {Method::Post, 308, Method::Post}, {Method::Head, 303, Method::Head}, {Method::Put, 303, Method::Get},
        {Method::Put, 301, Method::Put},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", method_name(c.method), c.status));
        auto request = Request("https://a.example/x", c.method)
                           .header("Content-Type", "text/plain")
                           .header("Content-Length", "3")
                           .bytes_body(Bytes{1, 2, 3});
        const auto next = redirect_request(request, c.status, url("https://a.example/x"), url("https://a.example/y"));
        EXPECT_EQ(next.url, "https://a.example/y");
        EXPECT_EQ(next.method, c.expected);
        // Body and Content-Type go together, and they go exactly when the method changes. HEAD
        // with 303 therefore keeps both, although 303 rewrites PUT.
        const bool rewritten = c.expected != c.method;
        EXPECT_EQ(std::holds_alternative<body::Empty>(next.body), rewritten);
        EXPECT_EQ(header_value(next.headers, "content-type").has_value(), !rewritten);
    }
}

// The scheme is part of the origin, so moving from http to https on the same host already strips
// Cookie, Authorization and Proxy-Authorization. Another path on the same origin keeps all four
// headers.
TEST(RedirectRequest, ChangeOfOriginDropsCredentialsAndCookies) {
    const auto request = Request("http://a.example/x")
                             .header("Cookie", "c=1")
                             .header("Authorization", "Basic x")
                             .header("Proxy-Authorization", "Basic y")
                             .header("Accept", "*/*");
    const auto same = redirect_request(request, 302, url("http://a.example/x"), url("http://a.example/other"));
    EXPECT_EQ(same.headers.size(), 4U);
    const auto upgraded = redirect_request(request, 302, url("http://a.example/x"), url("https://a.example/x"));
    EXPECT_EQ(upgraded.headers, (Headers{{"Accept", "*/*"}}));
}

// The refusal concerns the downgrade and not the change of host: https to http fails even on the
// same host, while http to https on another host passes. Loopback targets are exempt both by
// address and by name.
TEST(RedirectRequest, NeverFromHttpsToPlainHttpExceptToLoopback) {
    EXPECT_FALSE(is_allowed_redirect(url("https://a.example/"), url("http://a.example/")));
    EXPECT_TRUE(is_allowed_redirect(url("https://a.example/"), url("http://127.0.0.1:8080/")));
    EXPECT_TRUE(is_allowed_redirect(url("https://a.example/"), url("http://localhost/")));
    EXPECT_TRUE(is_allowed_redirect(url("http://a.example/"), url("https://b.example/")));
}

// The client sends through a transport that the test drives by hand: each request appears as a
// transfer, and the test supplies its response events. The client's initialiser uses jar and
// transport, so both must be declared before it.
class RedirectExchangeTest : public ::testing::Test {
protected:
    std::shared_ptr<CookieJar> jar = CookieJar::create();
    std::shared_ptr<HandTransport> transport = std::make_shared<HandTransport>();
    std::shared_ptr<const Client> client = Client::builder().cookies(cookie_choice::Jar{jar}).transport(transport).build();
};

// One redirect head does all the work: it cancels the first transfer, stores the cookie and starts
// the second transfer. The cookie must reach the jar before the next request is built, or "step=1"
// would be missing from it.
TEST_F(RedirectExchangeTest, FollowsAChainCarryingCookiesSetOnTheWay) {
    auto future = client->send(Request("http://127.0.0.1/a/start"));
    transport->last().head(302, {{"Location", "next"}, {"Set-Cookie", "step=1; Path=/"}});
    auto& first = *transport->transfers.at(0);
    EXPECT_TRUE(first.cancelled);
    ASSERT_EQ(transport->transfers.size(), 2U);
    // The relative "next" replaces the last path segment of "/a/start".
    EXPECT_EQ(transport->last().request.url, "http://127.0.0.1/a/next");
    EXPECT_EQ(header_value(transport->last().request.headers, "cookie"), "step=1");

    transport->last().head(200);
    auto response = ready(future);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->url, "http://127.0.0.1/a/next");
}

// A late 200 and a chunk from the first transfer must neither complete the future nor leak into
// the new exchange. The transfer is held through its own pointer because last() already returns
// the replacement.
TEST_F(RedirectExchangeTest, EventsOfTheReplacedTransferChangeNothing) {
    auto future = client->send(Request("http://127.0.0.1/start"));
    auto first = transport->transfers.at(0);
    first->head(301, {{"Location", "/moved"}});
    first->head(200);
    first->send(event::Chunk{bytes_of("stale")});
    EXPECT_FALSE(future.poll({}));
    transport->last().head(204);
    EXPECT_EQ(ready(future)->status, 204);
}

// Ten redirects are followed, which makes 11 transfers with the original one. The eleventh
// redirect arrives on the last of these and starts no further transfer; the future then yields an
// error instead of a response.
TEST_F(RedirectExchangeTest, TheEleventhRedirectFails) {
    auto future = client->send(Request("http://127.0.0.1/0"));
    // last() moves on with every followed hop, so each head goes to the newest transfer.
    for (int hop = 1; hop <= 11; ++hop) transport->last().head(307, {{"Location", fmt::format("/{}", hop)}});
    EXPECT_EQ(transport->transfers.size(), 11U);
    EXPECT_EQ(ready(future).error(), Error(error::TooManyRedirects{}));
}

// A Location that cannot be followed is no error: the caller gets the 302 itself. The first two
// use schemes other than http and https, and the third would downgrade the https request to a host
// that is not loopback.
TEST_F(RedirectExchangeTest, UnusableOrRefusedLocationsLeaveTheRedirectFinal) {
    const char* const locations[] = {"ftp://127.0.0.1/x", "mailto:a@b.example", "http://a.example/down"};
    for (const auto* location : locations) {
        SCOPED_TRACE(location);
        auto future = client->send(Request("https://a.example/secure"));
        transport->last().head(302, {{"Location", location}});
        auto response = ready(future);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 302);
    }
}

// This client shares the fixture's transport, so last() still finds its transfer, but it is built
// without the cookie jar. The 301 is delivered as the final response although its Location could
// be followed.
TEST_F(RedirectExchangeTest, PolicyNeverDeliversTheRedirect) {
    const auto never = Client::builder()
                           .transport(transport)
                           .redirect_policy(RedirectPolicy{RedirectPolicy::Kind::Never, 10})
                           .build();
    auto future = never->send(Request("http://127.0.0.1/a"));
    transport->last().head(301, {{"Location", "/b"}});
    EXPECT_EQ(ready(future)->status, 301);
}

}  // namespace
