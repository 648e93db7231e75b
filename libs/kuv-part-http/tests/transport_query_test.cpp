// The transport's own questions: credentials it needs and server chains to judge,
// answered from key pins, the application's callbacks or their time-out.
#include <kuv/part-http/client.hpp>
#include <kuv/part-http/sha256.hpp>

#include "exchange_support.hpp"
#include "wait_for.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kuv::http;
using namespace kuv::http::testing;

// Builds one DER element: tag, length, content. The length is a single byte, which DER reads as a
// plain length only up to 127, so the content must stay below 128 bytes. For example, der(0x02,
// {1}) gives 02 01 01.
Bytes der(std::uint8_t tag, const Bytes& content) {
    Bytes element{tag, static_cast<std::uint8_t>(content.size())};
    element.insert(element.end(), content.begin(), content.end());
    return element;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const auto& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// A certificate skeleton: version, five fields, then the key info.
const Bytes key_info = der(0x30, concat({der(0x30, {0x06, 0x01, 0x2A}), der(0x03, {0x00, 0x01, 0x02})}));
// The key info is the seventh element of the inner sequence, after the version and five fields.
// Its 12 bytes make that sequence 30 bytes long; with the empty one after it, the outer content is
// 32 bytes, well within der's limit. key_info must stay defined above, since globals of one file
// are initialised in order.
const Bytes certificate = der(0x30, concat({der(0x30, concat({der(0xA0, der(0x02, {2})), der(0x02, {1}), der(0x30, {}),
                                                               der(0x30, {}), der(0x30, {}), der(0x30, {}), key_info})),
                                            der(0x30, {})}));

TEST(SpkiSha256, HashesTheKeyInfoOfAWellFormedCertificate) {
    EXPECT_EQ(spki_sha256(certificate), Sha256::digest(key_info));
    // Cutting 3 bytes removes the empty last sequence and the final byte of the key info, so the
    // stated lengths run past the end. The next case is well formed as DER but holds no key info.
    // Both must yield no hash.
    EXPECT_FALSE(spki_sha256(Bytes(certificate.begin(), certificate.end() - 3)));
    EXPECT_FALSE(spki_sha256(der(0x30, {})));
}

class TransportQueryTest : public ::testing::Test {
protected:
    TransportQueryTest() { transport->reports_peer = true; }

    // Returns the client's answer to one question about the server's chain. Each call builds a new
    // client on the shared transport, so last() is the transfer just started and must hold exactly
    // one reply. The future is kept in a variable so that the request is still wanted when the
    // question arrives.
    QueryReply reply_to_peer(std::vector<KeyPin> pins, bool accept_on_pin) {
        const auto client = Client::builder().transport(transport).key_pins(std::move(pins)).build();
        auto future = client->send(Request("https://dav.example.org/"));
        // The host is in upper case while the pins are in lower case, so a pin can match only if
        // case is ignored.
        transport->last().send(TransportQuery{7, TransportQuery::Peer{"DAV.example.org", {certificate}, std::nullopt, accept_on_pin}});
        EXPECT_EQ(transport->last().replies.size(), 1U);
        return transport->last().replies.at(0).first;
    }

    std::shared_ptr<HandTransport> transport = std::make_shared<HandTransport>();
};

TEST_F(TransportQueryTest, KeyPinsDecideOnTheServersKey) {
    const auto hash = *spki_sha256(certificate);
    auto other = hash;
    // Flipping one bit gives a hash of the right size that cannot match the key.
    other[0] ^= 1;
    EXPECT_TRUE(std::holds_alternative<reply::Trust>(reply_to_peer({{"*.example.org", KeyPin::Pin{true, hash}}}, true)));
    EXPECT_TRUE(std::holds_alternative<reply::Reject>(reply_to_peer({{"*.example.org", KeyPin::Pin{true, other}}}, true)));
    // A matching pin gives Trust only when the question allows accepting on a pin; otherwise the
    // decision is left to the default. In the next line the pin for example.org does not cover
    // dav.example.org, so its wrong hash rejects nothing.
    EXPECT_TRUE(std::holds_alternative<reply::Default>(reply_to_peer({{"*.example.org", KeyPin::Pin{true, hash}}}, false)));
    EXPECT_TRUE(std::holds_alternative<reply::Default>(reply_to_peer({{"example.org", KeyPin::Pin{true, other}}}, true)));
}

// The callback answers before it returns, so both the recorded query and the reply can be checked
// right after send() without waiting.
TEST_F(TransportQueryTest, TrustCallbackJudgesTheChain) {
    std::vector<TrustQuery> asked;
    const auto client = Client::builder()
                            .transport(transport)
                            .trust_callback([&](TrustQuery query, DecisionResponder respond) {
                                asked.push_back(query);
                                respond(credential::Trust{});
                            })
                            .build();
    auto future = client->send(Request("https://dav.example.org/"));
    transport->last().send(TransportQuery{3, TransportQuery::Peer{"dav.example.org", {certificate}, "self-signed", false}});
    ASSERT_EQ(asked.size(), 1U);
    EXPECT_EQ(asked[0].detail, "self-signed");
    ASSERT_EQ(transport->last().replies.size(), 1U);
    EXPECT_TRUE(std::holds_alternative<reply::Trust>(transport->last().replies[0].first));
    // The reply carries the number of the question it answers, here 3.
    EXPECT_EQ(transport->last().replies[0].second, 3U);
}

// The provider declines the transport's own question first. The 401 that follows must then reach
// the caller as it is, and the transfer count of 1 shows that no retry was sent.
TEST_F(TransportQueryTest, DeclinedTransportCredentialsStopLaterChallenges) {
    const auto client = Client::builder()
                            .transport(transport)
                            .credentials_provider([](ChallengeQuery, DecisionResponder respond) { respond(credential::Default{}); })
                            .build();
    auto future = client->send(Request("https://dav.example.org/"));
    auto& transfer = transport->last();
    transfer.send(TransportQuery{1, TransportQuery::Credentials{"dav.example.org", "r", auth_scheme("NTLM"), 0, 443, false}});
    ASSERT_EQ(transfer.replies.size(), 1U);
    EXPECT_TRUE(std::holds_alternative<reply::Default>(transfer.replies[0].first));
    transfer.head(401, {{"WWW-Authenticate", "Basic"}});
    EXPECT_EQ(ready(future)->status, 401);
    EXPECT_EQ(transport->transfers.size(), 1U);
}

TEST_F(TransportQueryTest, AnUnansweredCallbackTimesOutToTheDefault) {
    // Holding on to the responder keeps the question open, so the time-out alone can settle it,
    // not the loss of the responder.
    std::vector<DecisionResponder> kept;
    const auto client = Client::builder()
                            .transport(transport)
                            .decision_timeout(std::chrono::milliseconds(20))
                            .credentials_provider([&](ChallengeQuery, DecisionResponder respond) { kept.push_back(respond); })
                            .build();
    auto future = client->send(Request("https://dav.example.org/"));
    transport->last().head(401, {{"WWW-Authenticate", "Basic"}});
    // The response is held back until the 20 ms have passed, so the future has to be waited for
    // here.
    auto result = wait_for([&](const kuv::async::Waker& waker) { return future.poll(waker); });
    // The outer value tells whether the wait ended with a result, the inner one whether that
    // result is a response or an error.
    ASSERT_TRUE(result && *result);
    EXPECT_EQ((*result)->status, 401);
    kept.at(0)(credential::UserPassword{"late", "answer"});  // the decision is gone: nothing happens
    // Still one transfer: the late password did not set off a second attempt.
    EXPECT_EQ(transport->transfers.size(), 1U);
}

}  // namespace
