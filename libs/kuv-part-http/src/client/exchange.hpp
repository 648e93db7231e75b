// One sent request from the first transfer to the end of its body. Every
// change happens under the exchange's mutex; whatever reaches outside it
// (transfer handles, starting a transfer, the head callback, wakers, timers)
// is collected as actions and run in order after the lock is released.
//
// The body is paced by credit, with at most four chunks granted or queued, so
// a slow reader holds back the transfer instead of filling memory.
#pragma once

#include <kuv/async/timers.hpp>
#include <kuv/part-http/client.hpp>
#include <kuv/part-http/response_future.hpp>
#include <kuv/part-http/url.hpp>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

namespace kuv::http {

// Side effects collected under the exchange lock, run afterwards in order.
class ExchangeActions final {
public:
    void add(OnceFn<void()> action) { m_actions.push_back(std::move(action)); }
    void run();

private:
    std::vector<OnceFn<void()>> m_actions;
};

enum class ExchangeState : std::uint8_t { AwaitingHead = 0, Streaming = 1, Finished = 2 };

// Receives the final head (with a new reference to the exchange for its body) or the error.
using HeadCallback = OnceFn<void(std::expected<event::Head, Error>, std::shared_ptr<Exchange>)>;

// What was last put in an authorization header, remembered once the server accepts it.
struct PendingCredential {
    std::string origin;
    std::optional<std::string> realm;
    Credential credential;
};

struct RedirectDecision {
    event::Head head;
    Request next;
};
struct ChallengeDecision {
    event::Head head;
    Challenge challenge;
    ChallengeQuery query;
    Url url;
};
// The transport's own questions, answered through its transfer handle.
struct TransportCredentialsDecision {
    std::uint64_t token = 0;
};
struct PeerDecision {
    std::uint64_t token = 0;
};
using DecisionQuestion = std::variant<RedirectDecision, ChallengeDecision, TransportCredentialsDecision, PeerDecision>;
struct PendingDecision {
    std::uint64_t id = 0;
    std::optional<timers::TimerId> timer;
    DecisionQuestion question;
};

// A transfer-handle call made before the handle existed.
struct PendingGrant {
    std::uint32_t count = 0;
};
struct PendingReply {
    QueryReply reply;
    std::uint64_t token = 0;
};
using PendingCommand = std::variant<PendingGrant, PendingReply>;

struct BodyEnd {};
using BodyTerminal = std::variant<BodyEnd, Error>;

class Exchange final : public std::enable_shared_from_this<Exchange> {
public:
    static constexpr std::uint32_t credit_window = 4;

    Exchange(std::shared_ptr<const Client> client, Request request, HeadCallback head_callback)
        : client(std::move(client)), request(std::move(request)), head_callback(std::move(head_callback)) {}

    const std::shared_ptr<const Client> client;
    std::mutex mutex;

    // Guarded by `mutex`.
    std::optional<timers::TimerId> timer;
    std::optional<TransferMetrics> metrics;
    Request request;
    std::vector<PendingCommand> pending_commands;
    std::deque<Bytes> chunks;
    std::optional<BodyTerminal> terminal;
    bool terminal_taken = false;
    async::Waker body_waker;
    std::uint32_t credit = 0;
    std::uint64_t generation = 0;
    std::shared_ptr<TransferHandle> handle;
    HeadCallback head_callback;
    std::uint64_t body_bytes = 0;
    std::uint32_t redirects = 0;
    std::uint32_t auth_attempts = 0;
    bool transfer_ended = false;
    bool auth_disabled = false;
    std::vector<PendingDecision> decisions;
    std::uint64_t next_decision_id = 1;
    std::optional<PendingCredential> pending_credential;
    ExchangeState state = ExchangeState::AwaitingHead;

    // Under the lock; each adds to `actions`.
    void deliver_head(event::Head head, ExchangeActions& actions);
    void restart(Request next, ExchangeActions& actions);
    void record_failure(Error error, ExchangeActions& actions);
    void terminate(ExchangeActions& actions);
    void grant_credit(std::uint32_t count, ExchangeActions& actions);
    // Hands back the body waker to wake.
    async::Waker finish_body(BodyTerminal terminal);
    // Tops the credit up to the window once two or fewer chunks are granted or queued.
    void refill_credit(ExchangeActions& actions);
    void wake_body(ExchangeActions& actions);
    // The response-head handling of the exchange driver: cookies, redirects, authentication.
    void handle_head(event::Head head, ExchangeActions& actions);
    // Answers a 401 or 407 from the credential store or by asking the provider; false leaves the head final.
    bool answer_challenge(event::Head& head, const Url& url, ExchangeActions& actions);
    // Retries with an authorization header made from the credential, or delivers the head.
    void authorize(const Challenge& challenge, const ChallengeQuery& query, const Url& url, const Credential& credential,
                   event::Head head, ExchangeActions& actions);
    // A redirect or challenge decision holds the waiting response (its chunks and end are kept).
    bool holds_response() const;
    // Replies to the transport's question now, or once its handle exists.
    void answer_query(QueryReply reply, std::uint64_t token, ExchangeActions& actions);
    void handle_query(TransportQuery query, ExchangeActions& actions);
    // A response other than 401 or 407 accepts the credential last sent.
    void commit_credential(std::uint16_t status);
    // Opens a decision and asks the callback once the lock is released.
    template <class Callback, class Query>
    void ask(const std::shared_ptr<const Callback>& callback, Query query,
             DecisionQuestion question, ExchangeActions& actions);
};

// Applies a callback's answer (or the time-out's `Credential::Default`) to an open decision.
void decide(const std::shared_ptr<Exchange>& exchange, std::uint64_t id, const Credential& answer);
void arm_decision_timer(const std::shared_ptr<Exchange>& exchange, std::uint64_t id);

template <class Callback, class Query>
void Exchange::ask(const std::shared_ptr<const Callback>& callback, Query query,
                   DecisionQuestion question, ExchangeActions& actions) {
    const auto id = next_decision_id++;
    decisions.push_back(PendingDecision{id, std::nullopt, std::move(question)});
    actions.add([self = shared_from_this(), callback, query = std::move(query), id]() mutable {
        arm_decision_timer(self, id);
        (*callback)(std::move(query), DecisionResponder(self, id));
    });
}

// Starts the transfer of the exchange's current request.
void start_transfer(const std::shared_ptr<Exchange>& exchange);
void handle_event(const std::shared_ptr<Exchange>& exchange, std::uint64_t generation, TransportEvent event);
// Ends the exchange with an error that does not come from the transport.
void fail_exchange(const std::shared_ptr<Exchange>& exchange, Error error);
// Stops the exchange: the consumer gave up.
void abandon(Exchange& exchange);

}  // namespace kuv::http
