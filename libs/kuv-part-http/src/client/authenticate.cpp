// Answering 401 and 407 responses: choosing a challenge, finding a
// credential, retrying with an authorization header, remembering what worked.
#include "client/exchange.hpp"

#include <fmt/format.h>

namespace kuv::http {

namespace {

// NTLM, Negotiate and unknown schemes share rank 0, so they are chosen only when none of the three
// named here is on offer.
int rank(AuthScheme::Kind kind) {
    switch (kind) {
    case AuthScheme::Kind::Digest: return 3;
    case AuthScheme::Kind::Basic: return 2;
    case AuthScheme::Kind::Bearer: return 1;
    default: return 0;
    }
}

// The highest rank wins; among equals the last offered. A transport that
// answers challenges itself leaves only Bearer and unknown schemes to us.
std::optional<Challenge> choose_challenge(std::vector<Challenge> challenges, bool restricted) {
    std::optional<Challenge> chosen;
    for (auto& challenge : challenges) {
        const auto kind = challenge.scheme.kind;
        if (restricted && kind != AuthScheme::Kind::Bearer && kind != AuthScheme::Kind::Other) continue;
        // With Basic, Digest and a second Digest, the ranks 2, 3 and 3 each pass the comparison,
        // so the second Digest is kept.
        if (!chosen || rank(kind) >= rank(chosen->scheme.kind)) chosen = std::move(challenge);
    }
    return chosen;
}

// Basic sends the password in the clear: only where it was offered, and not over plain http beyond this machine.
bool may_send_basic(const Challenge& challenge, const Url& url) {
    return challenge.scheme.kind == AuthScheme::Kind::Basic && (url.scheme == "https" || url.is_loopback_address());
}

}  // namespace

// Returns true when it has taken over the response, and only then has head been moved from. On
// false the caller still owns an intact head and has to deliver it.
bool Exchange::answer_challenge(event::Head& head, const Url& url, ExchangeActions& actions) {
    // Attempts 0, 1 and 2 may be answered, so an exchange sends at most three authorized retries
    // from here before the refusal goes through.
    if ((head.status != 401 && head.status != 407) || auth_disabled || auth_attempts > 2) return false;
    const bool is_proxy = head.status == 407;
    std::vector<Challenge> challenges;
    for (const auto& [name, value] : head.headers)
        if (header_name_equals(name, is_proxy ? "proxy-authenticate" : "www-authenticate")) parse_challenges(value, challenges);
    auto challenge = choose_challenge(std::move(challenges), client->capabilities().has(TransportCapabilities::challenge_restriction));
    if (!challenge) return false;
    ChallengeQuery query{{url.host, challenge->param("realm"), challenge->scheme, auth_attempts, url.port_or_default(), is_proxy}, url.serialize()};
    // A remembered credential is tried only on the first attempt. If the server refuses it, the
    // next round goes to the provider and not to the same entry again.
    if (auth_attempts == 0) {
        if (auto stored = client->credential_store().find(url.origin(), query.realm)) {
            authorize(*challenge, query, url, *stored, std::move(head), actions);
            return true;
        }
    }
    const auto& provider = client->credentials_provider();
    if (!provider) return false;
    // The decision takes a copy of the query, because the query itself is moved into the question
    // on the next line. It also holds the head, which is delivered if the answer turns out to be
    // unusable.
    auto decision = ChallengeDecision{std::move(head), *challenge, query, url};
    ask(provider, std::move(query), std::move(decision), actions);
    return true;
}

// Reached with a stored credential or with the provider's answer, and ends in one of three ways: a
// recorded cancellation, the original head delivered, or the request restarted with a new header.
void Exchange::authorize(const Challenge& challenge, const ChallengeQuery& query, const Url& url,
                         const Credential& credential, event::Head head, ExchangeActions& actions) {
    if (std::holds_alternative<credential::Cancel>(credential)) return record_failure(error::Cancelled{}, actions);
    std::optional<std::string> value;
    if (const auto* bearer = std::get_if<credential::Bearer>(&credential)) {
        value = fmt::format("Bearer {}", bearer->token);
    } else if (const auto* login = std::get_if<credential::UserPassword>(&credential)) {
        if (challenge.scheme.kind == AuthScheme::Kind::Digest) {
            // The Digest hash covers the path together with the query, for example /a?b=1, not the
            // full URL.
            const auto uri = url.query ? fmt::format("{}?{}", url.path, *url.query) : url.path;
            value = digest_credentials(challenge, method_name(request.method), uri, login->user, login->password);
        } else if (may_send_basic(challenge, url)) {
            value = basic_credentials(login->user, login->password);
        }
    }
    // No value means the answer was neither a token nor a login, the Digest challenge could not be
    // answered, or Basic was not allowed. The refusal then goes to the application, and a
    // credential left from an earlier attempt is forgotten.
    if (!value) {
        pending_credential.reset();
        return deliver_head(std::move(head), actions);
    }
    const auto* name = query.is_proxy ? "Proxy-Authorization" : "Authorization";
    Request next = request;
    // On a second attempt the request may already carry the refused header, so the old one is
    // removed before the new one is added.
    remove_headers(next.headers, name);
    next.headers.emplace_back(name, std::move(*value));
    ++auth_attempts;
    // Only noted here, since nobody knows yet whether it works; commit_credential decides once a
    // status has arrived.
    pending_credential = PendingCredential{url.origin(), query.realm, credential};
    restart(std::move(next), actions);
}

void Exchange::commit_credential(std::uint16_t status) {
    // The pending credential is cleared whatever the status, so it can be judged once only. A
    // status such as 404 still counts as success, because the server got past authentication.
    auto used = std::exchange(pending_credential, std::nullopt);
    if (!used || status == 401 || status == 407) return;
    client->credential_store().remember({std::move(used->origin), std::move(used->realm), std::move(used->credential)});
}

}  // namespace kuv::http
