// Application callbacks that an exchange asks before it acts: whether to
// follow a redirect, and which credential answers an authentication
// challenge. A callback answers through its responder, on any thread and at
// any time; without an answer within the client's decision time-out the
// exchange goes on as if `Credential::Default` had been answered.
//
// Decision time-outs run on "kuv-timers". A peer query is settled by the
// client's key pins (SHA-256 of each certificate's SubjectPublicKeyInfo, found
// by a minimal DER walk), then by the trust callback. Neither built-in
// transport can ask, so both refuse the requests of a client with pins or a
// trust callback (Unsupported) rather than send them unchecked.
#pragma once

#include <kuv/part-http/auth.hpp>

#include <array>
#include <functional>
#include <span>
#include <memory>

namespace kuv::http {

class Exchange;

// Answers one question of one exchange; only the first answer counts, and an
// answer for an exchange that is gone does nothing.
class DecisionResponder final {
public:
    DecisionResponder(std::weak_ptr<Exchange> exchange, std::uint64_t id) : m_exchange(std::move(exchange)), m_id(id) {}
    void operator()(Credential answer) const;

private:
    std::weak_ptr<Exchange> m_exchange;
    std::uint64_t m_id;
};

struct RedirectQuery {
    std::string from;
    std::string to;
    std::string method;  // of the next hop
    std::uint16_t status = 0;
    std::uint32_t redirects = 0;  // followed before this one
};

// `Credential::Stop` keeps the redirect response, `Credential::Cancel` fails
// the exchange, anything else follows the hop.
using RedirectCallback = std::function<void(RedirectQuery, DecisionResponder)>;
// `UserPassword` or `Bearer` retries with an authorization header,
// `Cancel` fails the exchange, anything else keeps the 401 or 407.
using CredentialsProvider = std::function<void(ChallengeQuery, DecisionResponder)>;

// A server certificate chain that the key pins do not settle.
struct TrustQuery {
    std::string host;
    std::vector<Bytes> chain;  // DER, in the order the server sent them
    std::optional<std::string> detail;
};
// `Trust` accepts the chain, `Reject` or `Cancel` refuses it, anything else leaves the transport's verdict.
using TrustCallback = std::function<void(TrustQuery, DecisionResponder)>;

// SHA-256 of a DER certificate's SubjectPublicKeyInfo; none when the encoding does not walk.
std::optional<std::array<std::uint8_t, 32>> spki_sha256(std::span<const std::uint8_t> certificate);

}  // namespace kuv::http
