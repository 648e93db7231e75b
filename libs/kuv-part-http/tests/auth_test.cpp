// Challenges, authorization values, and exchanges answering 401s and asking callbacks.
#include <kuv/part-http/auth.hpp>
#include <kuv/part-http/client.hpp>

#include "exchange_support.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kuv::http;
using namespace kuv::http::testing;

std::vector<Challenge> parsed(std::initializer_list<std::string_view> values) {
    std::vector<Challenge> challenges;
    for (const auto value : values) parse_challenges(value, challenges);
    return challenges;
}

TEST(Challenges, SplitAtTopLevelCommasOnly) {
    const auto digest = parsed({R"(Digest realm="a, b", nonce="n\"q", qop="auth,auth-int")"});
    ASSERT_EQ(digest.size(), 1U);
    EXPECT_EQ(digest[0].scheme.kind, AuthScheme::Kind::Digest);
    EXPECT_EQ(digest[0].param("realm"), "a, b");
    EXPECT_EQ(digest[0].param("nonce"), "n\"q");
    EXPECT_EQ(digest[0].param("qop"), "auth,auth-int");

    const auto two = parsed({R"(Basic realm="x", Bearer)"});
    ASSERT_EQ(two.size(), 2U);
    EXPECT_EQ(two[1].scheme.kind, AuthScheme::Kind::Bearer);

    const auto leading = parsed({R"(realm="lost", Basic)"});
    ASSERT_EQ(leading.size(), 1U);
    EXPECT_TRUE(leading[0].params.empty());

    const auto negotiate = parsed({"NEGOTIATE abc", "Custom k=v"});
    ASSERT_EQ(negotiate.size(), 2U);
    EXPECT_EQ(negotiate[0].scheme.kind, AuthScheme::Kind::Negotiate);
    EXPECT_EQ(negotiate[0].param("token68"), "abc");
    EXPECT_EQ(negotiate[1].scheme, (AuthScheme{AuthScheme::Kind::Other, "Custom"}));
    EXPECT_EQ(negotiate[1].param("k"), "v");
}

TEST(Credentials, BasicAndDigestValues) {
    EXPECT_EQ(basic_credentials("", ""), "Basic Og==");
    EXPECT_EQ(basic_credentials("Aladdin", "open sesame"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");

    // The form without qop, on the example of RFC 2069 (its printed response is a known erratum).
    const auto challenge = parsed({R"(Digest realm="testrealm@host.com", nonce="dcd98b7102dd2f0e8b11d0f600bfb0c093", opaque="5ccc069c403ebaf9f0171e9517f40e41")"});
    const auto legacy = digest_credentials(challenge[0], "GET", "/dir/index.html", "Mufasa", "Circle Of Life");
    EXPECT_EQ(legacy,
              R"(Digest username="Mufasa", realm="testrealm@host.com", nonce="dcd98b7102dd2f0e8b11d0f600bfb0c093", )"
              R"(uri="/dir/index.html", algorithm=MD5, response="670fd8c2df070c60b045671b8b24ff02", )"
              R"(opaque="5ccc069c403ebaf9f0171e9517f40e41")");

    const auto sha = parsed({R"(Digest realm="r", nonce="n", algorithm=sha-256, qop="auth-int, auth")"});
    const auto first = digest_credentials(sha[0], "GET", "/", "u", "p");
    const auto second = digest_credentials(sha[0], "GET", "/", "u", "p");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);  // fresh cnonce each time
    EXPECT_NE(first->find("algorithm=sha-256, response=\""), std::string::npos);
    EXPECT_NE(first->find("qop=auth, nc=00000001, cnonce=\""), std::string::npos);

    EXPECT_FALSE(digest_credentials(parsed({R"(Digest realm="r", nonce="n", algorithm=MD5-sess)"})[0], "GET", "/", "u", "p"));
    EXPECT_FALSE(digest_credentials(parsed({R"(Digest realm="r")"})[0], "GET", "/", "u", "p"));
}

class AuthExchangeTest : public ::testing::Test {
protected:
    std::shared_ptr<const Client> client_answering(Credential answer) {
        return Client::builder()
            .cookies(cookie_choice::Disabled{})
            .transport(transport)
            .credentials_provider([this, answer](ChallengeQuery query, DecisionResponder respond) {
                queries.push_back(query);
                respond(answer);
            })
            .build();
    }

    std::optional<std::string> authorization() { return header_value(transport->last().request.headers, "authorization"); }

    std::shared_ptr<HandTransport> transport = std::make_shared<HandTransport>();
    std::vector<ChallengeQuery> queries;
};

TEST_F(AuthExchangeTest, ChoosesDigestOverBasicAndRemembersWhatWorked) {
    const auto client = client_answering(credential::UserPassword{"u", "p"});
    auto future = client->send(Request("http://127.0.0.1:8080/dav/?x"));
    transport->last().head(401, {{"WWW-Authenticate", R"(Basic realm="r")"}, {"WWW-Authenticate", R"(Digest realm="r", nonce="n")"}});
    ASSERT_EQ(queries.size(), 1U);
    EXPECT_EQ(queries[0].realm, "r");
    EXPECT_EQ(queries[0].port, 8080);
    EXPECT_EQ(queries[0].scheme.kind, AuthScheme::Kind::Digest);
    ASSERT_TRUE(authorization());
    EXPECT_TRUE(authorization()->starts_with(R"(Digest username="u", realm="r", nonce="n", uri="/dav/?x")"));
    transport->last().head(200);
    EXPECT_EQ(ready(future)->status, 200);

    // A later exchange to the same origin and realm answers from the store without asking.
    auto again = client->send(Request("http://127.0.0.1:8080/other"));
    transport->last().head(401, {{"WWW-Authenticate", R"(Digest realm="r", nonce="m")"}});
    EXPECT_EQ(queries.size(), 1U);
    EXPECT_NE(authorization()->find(R"(nonce="m")"), std::string::npos);
}

TEST_F(AuthExchangeTest, BasicOnlyWhereOfferedAndNotOverPlainHttpBeyondLoopback) {
    struct Case {
        const char* url;
        const char* challenge;
        bool sent;
    };
    const Case cases[] = {
        {"http://127.0.0.1/", "Basic realm=\"r\"", true},
        {"https://a.example/", "Basic realm=\"r\"", true},
        {"http://a.example/", "Basic realm=\"r\"", false},
        {"https://a.example/", "Negotiate", false},
        {"https://a.example/", "Bearer realm=\"r\"", false},
    };
    const auto client = client_answering(credential::UserPassword{"u", "p"});
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.url, c.challenge));
        const auto transfers = transport->transfers.size();
        auto future = client->send(Request(c.url));
        transport->last().head(401, {{"WWW-Authenticate", c.challenge}});
        EXPECT_EQ(transport->transfers.size(), transfers + (c.sent ? 2 : 1));
        if (c.sent) {
            EXPECT_EQ(authorization(), "Basic dTpw");
        } else {
            EXPECT_EQ(ready(future)->status, 401);
        }
    }
}

TEST_F(AuthExchangeTest, BearerForAProxyAndAtMostThreeAttempts) {
    const auto client = client_answering(credential::Bearer{"t"});
    auto future = client->send(Request("https://a.example/"));
    for (int attempt = 0; attempt < 4; ++attempt) transport->last().head(407, {{"Proxy-Authenticate", "Bearer"}});
    EXPECT_EQ(transport->transfers.size(), 4U);
    EXPECT_EQ(header_value(transport->last().request.headers, "proxy-authorization"), "Bearer t");
    EXPECT_EQ(ready(future)->status, 407);
}

TEST_F(AuthExchangeTest, CancelEndsTheExchangeAndDefaultKeepsThe401) {
    auto cancelling = client_answering(credential::Cancel{});
    auto cancelled = cancelling->send(Request("https://a.example/"));
    transport->last().head(401, {{"WWW-Authenticate", "Basic"}});
    EXPECT_EQ(ready(cancelled).error(), Error(error::Cancelled{}));

    auto declining = client_answering(credential::Default{});
    auto declined = declining->send(Request("https://a.example/"));
    transport->last().head(401, {{"WWW-Authenticate", "Basic"}});
    EXPECT_EQ(ready(declined)->status, 401);
}

TEST_F(AuthExchangeTest, AWaitingResponseKeepsItsBodyUntilTheAnswer) {
    std::optional<DecisionResponder> later;
    const auto client = Client::builder()
                            .transport(transport)
                            .credentials_provider([&](ChallengeQuery, DecisionResponder respond) { later = respond; })
                            .build();
    auto future = client->send(Request("https://a.example/"));
    auto& transfer = transport->last();
    transfer.head(401, {{"WWW-Authenticate", "Basic"}});
    transfer.send(event::Chunk{bytes_of("denied")});
    transfer.send(event::End{});
    EXPECT_FALSE(future.poll({}));
    ASSERT_TRUE(later);
    (*later)(credential::Stop{});
    (*later)(credential::UserPassword{"ignored", "second answer"});
    auto response = ready(future);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 401);
    EXPECT_EQ(text_of(std::get<body_event::Chunk>(response->body.poll_chunk({})).bytes), "denied");
    EXPECT_TRUE(std::holds_alternative<body_event::EndOfStream>(response->body.poll_chunk({})));
    EXPECT_EQ(transport->transfers.size(), 1U);
}

TEST_F(AuthExchangeTest, RedirectCallbackStopsCancelsOrFollows) {
    std::vector<RedirectQuery> asked;
    Credential answer = credential::Stop{};
    const auto client = Client::builder()
                            .transport(transport)
                            .redirect_callback([&](RedirectQuery query, DecisionResponder respond) {
                                asked.push_back(query);
                                respond(answer);
                            })
                            .build();
    auto stopped = client->send(Request("http://127.0.0.1/a", Method::Post));
    transport->last().head(302, {{"Location", "/b"}});
    EXPECT_EQ(ready(stopped)->status, 302);
    ASSERT_EQ(asked.size(), 1U);
    EXPECT_EQ(asked[0].to, "http://127.0.0.1/b");
    EXPECT_EQ(asked[0].method, "GET");

    answer = credential::Cancel{};
    auto cancelled = client->send(Request("http://127.0.0.1/a"));
    transport->last().head(302, {{"Location", "/b"}});
    EXPECT_EQ(ready(cancelled).error(), Error(error::Cancelled{}));

    answer = credential::Proceed{};
    auto followed = client->send(Request("http://127.0.0.1/a"));
    transport->last().head(302, {{"Location", "/b"}});
    EXPECT_EQ(transport->last().request.url, "http://127.0.0.1/b");
}

}  // namespace
