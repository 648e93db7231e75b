/*
 * Checks how client options become requests and when the network state forbids sending one.
 * Defaults come from the endpoint alone, and authentication is added afterwards. The request tests
 * compare the complete header list, so an added, missing or reordered header fails them. The
 * network tests start from a default policy and then loosen it.
 */
#include <kuv/webdav/dav_options.hpp>

#include <gtest/gtest.h>

#include <type_traits>

namespace kuv::webdav {
namespace {

using namespace std::chrono_literals;

TEST(DavOptions, Defaults) {
    auto options = DavOptions::create(*parse_endpoint("https://h/dav"));
    EXPECT_TRUE(std::holds_alternative<dav_auth::None>(options.auth));
    EXPECT_EQ(options.registry, http::TransferRegistry::shared());
    EXPECT_EQ(options.policy.timeout, 30s);
    EXPECT_EQ(options.policy.total_deadline, 120s);
    EXPECT_FALSE(options.policy.allow_expensive);
    EXPECT_EQ(options.limits.max_nodes, 400'000u);
    // `with_auth` consumes the options, so the defaults are checked before this line and only the
    // returned object is read after it.
    auto with_bearer = std::move(options).with_auth(dav_auth::Bearer{"t"});
    EXPECT_TRUE(std::holds_alternative<dav_auth::Bearer>(with_bearer.auth));
}

TEST(MakeRequest, UrlHeadersInOrderAndPolicy) {
    auto endpoint = *parse_endpoint("https://h/dav");
    TransferPolicy policy;
    policy.timeout = 7s;
    policy.allow_expensive = true;
    // Fails the build if the password ever becomes a plain string.
    static_assert(std::is_same_v<decltype(dav_auth::Basic::password), Secret>);
    struct Case {
        DavAuth auth;
        http::Headers extra;
    };
    // Basic joins the user and password as "me:app pw" and encodes them in Base64, Bearer sends
    // its token as it is, and no authentication adds no header.
    const Case cases[] = {
        {dav_auth::None{}, {}},
        {dav_auth::Basic{"me", Secret::from_text("app pw")}, {{"Authorization", "Basic bWU6YXBwIHB3"}}},
        {dav_auth::Bearer{"tok"}, {{"Authorization", "Bearer tok"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.auth.index());
        auto request = make_request(endpoint, policy, c.auth, http::Method::Propfind, "ostrel-v1/");
        EXPECT_EQ(request.url, "https://h/dav/ostrel-v1/");
        EXPECT_EQ(request.method, http::Method::Propfind);
        http::Headers expected = {{"Accept-Encoding", "identity"}, {"User-Agent", "kuv-webdav/0.1"}};
        // The authentication header comes after the two fixed ones.
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(request.headers, expected);
        EXPECT_EQ(request.timeout, 7s);
        // The policy's timeout is copied into the request, but no deadline is set, although the
        // policy has a `total_deadline`.
        EXPECT_FALSE(request.deadline.has_value());
        EXPECT_TRUE(request.allow_expensive);
        EXPECT_FALSE(request.allow_constrained);
        EXPECT_EQ(request.request_flag, 1u);
    }
}

TEST(CheckNetwork, RestrictedNetworksNeedTheirAllowance) {
    TransferPolicy policy;
    EXPECT_TRUE(check_network(NetworkState::Available, policy).has_value());
    for (auto state : {NetworkState::Offline, NetworkState::Constrained, NetworkState::Expensive}) {
        auto checked = check_network(state, policy);
        ASSERT_FALSE(checked.has_value());
        // The error carries the state that caused it, so a caller can tell offline from a
        // restricted network.
        EXPECT_EQ(checked.error(), DavError(dav_error::Deferred{state}));
    }
    policy.allow_constrained = policy.allow_expensive = true;
    EXPECT_TRUE(check_network(NetworkState::Constrained, policy).has_value());
    EXPECT_TRUE(check_network(NetworkState::Expensive, policy).has_value());
    // Being offline is refused even with both allowances set.
    EXPECT_FALSE(check_network(NetworkState::Offline, policy).has_value());
}

}  // namespace
}  // namespace kuv::webdav
