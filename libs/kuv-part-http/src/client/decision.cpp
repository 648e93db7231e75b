// Open questions of an exchange to the application, and their answers.
#include "client/exchange.hpp"

#include <algorithm>

namespace kuv::http {

void DecisionResponder::operator()(Credential answer) const {
    if (auto exchange = m_exchange.lock()) decide(exchange, m_id, answer);
}

void arm_decision_timer(const std::shared_ptr<Exchange>& exchange, std::uint64_t id) {
    const auto timer = timers::register_timer(exchange->client->decision_timeout(), [weak = std::weak_ptr(exchange), id] {
        if (auto exchange = weak.lock()) decide(exchange, id, credential::Default{});
    });
    std::lock_guard lock(exchange->mutex);
    const auto open = std::ranges::find(exchange->decisions, id, &PendingDecision::id);
    if (open == exchange->decisions.end()) {
        timers::cancel(timer);
    } else {
        open->timer = timer;
    }
}

void decide(const std::shared_ptr<Exchange>& exchange, std::uint64_t id, const Credential& answer) {
    ExchangeActions actions;
    {
        std::lock_guard lock(exchange->mutex);
        auto& decisions = exchange->decisions;
        const auto open = std::ranges::find(decisions, id, &PendingDecision::id);
        if (open == decisions.end()) return;
        auto decision = std::move(*open);
        decisions.erase(open);
        if (decision.timer) actions.add([id = *decision.timer] { timers::cancel(id); });
        if (exchange->state != ExchangeState::Finished) {
            if (auto* redirect = std::get_if<RedirectDecision>(&decision.question)) {
                if (std::holds_alternative<credential::Stop>(answer)) {
                    exchange->deliver_head(std::move(redirect->head), actions);
                } else if (std::holds_alternative<credential::Cancel>(answer)) {
                    exchange->record_failure(error::Cancelled{}, actions);
                } else {
                    ++exchange->redirects;
                    exchange->restart(std::move(redirect->next), actions);
                }
            } else {
                auto& challenge = std::get<ChallengeDecision>(decision.question);
                exchange->authorize(challenge.challenge, challenge.query, challenge.url, answer, std::move(challenge.head), actions);
            }
        }
    }
    actions.run();
}

}  // namespace kuv::http
