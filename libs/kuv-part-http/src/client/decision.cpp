// Open questions of an exchange to the application, and their answers.
#include "client/ascii_case.hpp"
#include "client/exchange.hpp"

#include <algorithm>

namespace kuv::http {

// The responder holds only a weak reference, so an answer that comes after the exchange is gone
// has no effect.
void DecisionResponder::operator()(Credential answer) const {
    if (auto exchange = m_exchange.lock()) decide(exchange, m_id, answer);
}

namespace {

// "*.example.org" matches hosts below example.org; any other pattern only itself.
bool pattern_matches(std::string_view pattern, std::string_view host) {
    if (pattern.starts_with("*.")) {
        // The dot stays in the suffix. For "*.example.org" it is ".example.org", 12 characters, so
        // "a.example.org" matches, while "example.org" with 11 and "badexample.org" do not.
        const auto suffix = pattern.substr(1);
        return host.size() > suffix.size() && host.ends_with(suffix);
    }
    return pattern == host;
}

}  // namespace

// True while a redirect or challenge question is open, since those two decisions carry a response
// head that has not been delivered.
bool Exchange::holds_response() const {
    return std::ranges::any_of(decisions, [](const PendingDecision& decision) {
        return std::holds_alternative<RedirectDecision>(decision.question) ||
               std::holds_alternative<ChallengeDecision>(decision.question);
    });
}

// Before the transfer has a handle the reply is queued in pending_commands. After the transfer has
// ended there is nobody left to answer, and the reply is dropped.
void Exchange::answer_query(QueryReply reply, std::uint64_t token, ExchangeActions& actions) {
    if (handle) {
        actions.add([handle = handle, reply = std::move(reply), token]() mutable { handle->answer_prompt(std::move(reply), token); });
    } else if (!transfer_ended) {
        pending_commands.emplace_back(PendingReply{std::move(reply), token});
    }
}

// Handles the two questions a transport can ask: for credentials, or about a peer's certificates.
// Each path either replies at once or opens a decision that keeps the token, so that decide() can
// reply later.
void Exchange::handle_query(TransportQuery query, ExchangeActions& actions) {
    if (auto* credentials = std::get_if<TransportQuery::Credentials>(&query.question)) {
        const auto& provider = client->credentials_provider();
        if (provider && credentials->attempt <= 2) {
            ChallengeQuery asked{std::move(*credentials), request.url};
            return ask(provider, std::move(asked), TransportCredentialsDecision{query.token}, actions);
        }
        // With no provider, or after the second attempt, the exchange gives up on authentication.
        // The flag also makes answer_challenge return false, so the refusal reaches the
        // application.
        auth_disabled = true;
        return answer_query(reply::Default{}, query.token, actions);
    }
    auto& peer = std::get<TransportQuery::Peer>(query.question);
    std::string host = ascii_lowercase(peer.host);
    std::vector<const KeyPin::Pin*> pins;
    for (const auto& entry : client->key_pins())
        if (entry.pin && pattern_matches(entry.host_pattern, host)) pins.push_back(&*entry.pin);
    // Pins are checked before the trust callback, so the callback can't overrule a mismatch. A
    // host without a matching pattern skips this part.
    if (!pins.empty()) {
        std::vector<std::array<std::uint8_t, 32>> hashes;
        for (const auto& certificate : peer.chain)
            if (auto hash = spki_sha256(certificate)) hashes.push_back(*hash);
        // One match between a pin and a certificate anywhere in the chain is enough. Certificates
        // that yield no hash are passed over, so a chain without usable hashes is rejected.
        const bool matched = std::ranges::any_of(pins, [&](const KeyPin::Pin* pin) {
            return pin->flag && std::ranges::find(hashes, pin->sha256) != hashes.end();
        });
        if (!matched) return answer_query(reply::Reject{}, query.token, actions);
        // When accept_on_pin is not set, a matching pin does not settle the question: the trust
        // callback or the transport's default still decides.
        if (peer.accept_on_pin) return answer_query(reply::Trust{}, query.token, actions);
    }
    if (const auto& callback = client->trust_callback()) {
        TrustQuery asked{std::move(host), std::move(peer.chain), std::move(peer.detail)};
        return ask(callback, std::move(asked), PeerDecision{query.token}, actions);
    }
    answer_query(reply::Default{}, query.token, actions);
}

void arm_decision_timer(const std::shared_ptr<Exchange>& exchange, std::uint64_t id) {
    // The timer holds a weak reference, so a waiting question does not keep the exchange alive. On
    // timeout the answer is Default: a redirect is followed, a challenge head is delivered, and a
    // transport question gets the default reply.
    const auto timer = timers::register_timer(exchange->client->decision_timeout(), [weak = std::weak_ptr(exchange), id] {
        if (auto exchange = weak.lock()) decide(exchange, id, credential::Default{});
    });
    std::lock_guard lock(exchange->mutex);
    const auto open = std::ranges::find(exchange->decisions, id, &PendingDecision::id);
    // The answer may have come in before the lock was taken. The decision is then gone and nobody
    // else knows this timer, so it is cancelled here.
    if (open == exchange->decisions.end()) {
        timers::cancel(timer);
    } else {
        open->timer = timer;
    }
}

// The application's answer and the timeout both end up here. The decision is removed under the
// lock, so the first one wins and a later one finds no such id and returns.
void decide(const std::shared_ptr<Exchange>& exchange, std::uint64_t id, const Credential& answer) {
    ExchangeActions actions;
    {
        std::lock_guard lock(exchange->mutex);
        auto& decisions = exchange->decisions;
        const auto open = std::ranges::find(decisions, id, &PendingDecision::id);
        if (open == decisions.end()) return;
        // Moved out before the erase, which destroys the element and makes the iterator invalid.
        auto decision = std::move(*open);
        decisions.erase(open);
        // Queued before the state test, so the timer is cancelled even if the exchange has
        // finished and the answer itself is ignored.
        if (decision.timer) actions.add([id = *decision.timer] { timers::cancel(id); });
        if (exchange->state != ExchangeState::Finished) {
            if (auto* redirect = std::get_if<RedirectDecision>(&decision.question)) {
                if (std::holds_alternative<credential::Stop>(answer)) {
                    exchange->deliver_head(std::move(redirect->head), actions);
                } else if (std::holds_alternative<credential::Cancel>(answer)) {
                    exchange->record_failure(error::Cancelled{}, actions);
                } else {
                    // Any answer other than Stop or Cancel follows the redirect, and only a
                    // followed one is counted.
                    ++exchange->redirects;
                    exchange->restart(std::move(redirect->next), actions);
                }
            } else if (auto* challenge = std::get_if<ChallengeDecision>(&decision.question)) {
                exchange->authorize(challenge->challenge, challenge->query, challenge->url, answer, std::move(challenge->head), actions);
            } else if (const auto* credentials = std::get_if<TransportCredentialsDecision>(&decision.question)) {
                if (const auto* login = std::get_if<credential::UserPassword>(&answer)) {
                    exchange->answer_query(reply::UserPassword{login->user, login->password}, credentials->token, actions);
                } else if (std::holds_alternative<credential::Cancel>(answer)) {
                    exchange->answer_query(reply::Cancel{}, credentials->token, actions);
                } else {
                    // Anything but a login or a cancellation means there are no credentials to
                    // give, so later challenges of this exchange are not put to the provider
                    // again.
                    exchange->auth_disabled = true;
                    exchange->answer_query(reply::Default{}, credentials->token, actions);
                }
            } else {
                const auto token = std::get<PeerDecision>(decision.question).token;
                if (std::holds_alternative<credential::Trust>(answer)) {
                    exchange->answer_query(reply::Trust{}, token, actions);
                } else if (std::holds_alternative<credential::Cancel>(answer) || std::holds_alternative<credential::Reject>(answer)) {
                    // For a peer question Cancel and Reject mean the same: the certificate is
                    // refused.
                    exchange->answer_query(reply::Reject{}, token, actions);
                } else {
                    exchange->answer_query(reply::Default{}, token, actions);
                }
            }
        }
    }
    // Runs after the lock is released, because the collected actions call into the transport and
    // the timers, which may call back into this exchange.
    actions.run();
}

}  // namespace kuv::http
