/*
 * Carries one request through its attempts until there is an answer or an error to give back.
 * `poll` is a loop over three stages: wait out a retry timer, poll the running fetch, or take a
 * slot in the load window and start the next attempt. `settle` judges each outcome and either
 * returns it or sets the timer, which sends the loop round again. An HTTP error status is still a
 * response here; the callers of `execute` decide which statuses they accept.
 */
#include "clock_wait.hpp"
#include "dav_client_state.hpp"

#include <kuv/part-http/fetch.hpp>
#include <kuv/webdav/retry_after.hpp>

#include <algorithm>

namespace kuv::webdav {
namespace {

using std::chrono::nanoseconds;

bool is_retryable(const http::Error& error) {
    return error.is<http::error::Timeout>() || error.is<http::error::Dns>() || error.is<http::error::Connect>() ||
           error.is<http::error::Io>();
}

bool is_retryable(std::uint16_t status) {
    switch (status) {
    case 408:
    case 423:
    case 425:
    case 429:
    case 500:
    case 502:
    case 503:
    case 504: return true;
    default: return false;
    }
}

// The server is refusing for load: the request was not applied, and fewer
// requests at once will get through.
bool is_load_refusal(std::uint16_t status) { return status == 429 || status == 503; }

// For a `b` that is not negative, the test avoids the overflow of adding first; a sum too large
// becomes the maximum, which then fails the deadline comparison.
nanoseconds saturating_sum(nanoseconds a, nanoseconds b) {
    return a > nanoseconds::max() - b ? nanoseconds::max() : a + b;
}

using AttemptOutcome = http::FetchResult;

class Exchange final : public async::Pollable<DavResult<DavResponse>> {
public:
    // The sequence number differs for each exchange of a client, so requests that fail together
    // draw different retry delays.
    Exchange(std::shared_ptr<const DavClient::State> client, DavRequest request)
        : m_client(std::move(client)), m_request(std::move(request)), m_sequence(m_client->sequence.fetch_add(1)) {}

    std::optional<DavResult<DavResponse>> poll(const async::Waker& waker) override {
        for (;;) {
            if (m_timer) {
                if (!m_timer->poll(waker)) return std::nullopt;
                m_timer.reset();
            }
            if (m_fetch) {
                auto outcome = m_fetch->poll(waker);
                if (!outcome) return std::nullopt;
                m_fetch.reset();
                if (auto result = settle(std::move(*outcome))) return result;
                // The new timer must be polled in this same call, or no waker would be left with
                // it and the task would not wake.
                continue;
            }
            // Each attempt waits for room in the server's window of requests.
            m_slot = m_client->load_window->try_acquire(waker);
            if (!m_slot) return std::nullopt;
            if (auto failure = start_attempt()) {
                // Nothing was sent, so the slot is dropped without reporting it as answered or
                // refused.
                m_slot.reset();
                return std::unexpected(std::move(*failure));
            }
        }
    }

private:
    // Since the first attempt left: a wait for room in the window is not the server's time.
    nanoseconds elapsed() const {
        return m_start ? std::max(m_client->clock->now() - *m_start, nanoseconds::zero()) : nanoseconds::zero();
    }

    std::optional<DavError> start_attempt() {
        // Checked before every attempt, so a network that changes during a retry wait stops the
        // next one.
        if (auto network = DavClient::State::check(*m_client); !network) return network.error();
        if (!m_start) m_start = m_client->clock->now();
        // Stops at 255, since wrapping to 0 would make the retry count start over.
        if (m_attempt < 255) ++m_attempt;
        const auto& policy = m_client->policy;
        auto remaining = std::max(policy.total_deadline - elapsed(), nanoseconds::zero());
        // Only repeatable requests are bound by the total deadline here; others keep their full
        // attempt deadline, even after waiting out a load refusal.
        if (m_request.retry && remaining == nanoseconds::zero())
            return DavError(dav_error::Transport{http::error::Timeout{}, DavOutcome::NotSent});
        auto request = make_request(m_client->endpoint, policy, m_client->auth, m_request.method, m_request.path);
        // With a total of 60 seconds, 50 elapsed and an attempt deadline of 30, a repeatable
        // request gets the remaining 10.
        request.deadline = m_request.retry ? std::min(policy.attempt_deadline, remaining) : policy.attempt_deadline;
        // The body and headers are passed from `m_request` without moving them, as a later attempt
        // needs them again.
        if (!m_request.body.empty()) request = std::move(request).bytes_body(m_request.body);
        if (m_request.file_body) request = std::move(request).file_body(*m_request.file_body);
        if (m_request.progress) request = std::move(request).progress_callback(m_request.progress);
        for (const auto& [name, value] : m_request.headers) request = std::move(request).header(name, value);
        m_fetch.emplace(*m_client->http, std::move(request), m_client->policy.max_response_bytes);
        return std::nullopt;
    }

    // The exchange's result, or none when a retry wait has started.
    std::optional<DavResult<DavResponse>> settle(AttemptOutcome outcome) {
        const bool load = outcome && is_load_refusal(outcome->status());
        // The slot is given up before any retry wait, so a sleeping exchange takes no room from
        // others. A transport error says nothing about load, and its slot is simply released.
        if (auto slot = std::exchange(m_slot, std::nullopt); slot && outcome) {
            if (load) std::move(*slot).refused();
            else std::move(*slot).answered();
        }
        bool retryable = outcome ? is_retryable(outcome->status()) : is_retryable(outcome.error());
        // A load refusal is retried even for requests that are not repeatable, because the server
        // did not apply them. Other failures are retried only when the request allows it.
        if (load || (retryable && m_request.retry)) {
            std::optional<nanoseconds> retry_after;
            if (outcome) {
                auto header = outcome->header("retry-after");
                retry_after = parse_retry_after(header ? std::optional<std::string_view>(*header) : std::nullopt,
                                                std::chrono::system_clock::now());
            }
            auto delay = retry_delay(m_client->policy, m_attempt, retry_after, m_sequence,
                                     load ? RetryCause::Load : RetryCause::Transient);
            // A wait that would end at or after the deadline is not started: with 55 of 60 seconds
            // elapsed and a delay of 6, the current outcome is returned at once.
            if (delay && saturating_sum(elapsed(), *delay) < m_client->policy.total_deadline) {
                wait(*delay);
                return std::nullopt;
            }
        }
        if (outcome) return std::move(*outcome);
        // A repeatable request has no effect worth reporting, while any other may have reached the
        // server before the connection failed.
        auto sent = m_request.retry ? DavOutcome::NotSent : DavOutcome::MayHaveApplied;
        return std::unexpected(DavError(dav_error::Transport{std::move(outcome.error()), sent}));
    }

    void wait(nanoseconds delay) { m_timer = ClockWait::start(*m_client->clock, delay); }

    std::shared_ptr<const DavClient::State> m_client;
    DavRequest m_request;
    std::optional<nanoseconds> m_start;
    std::uint64_t m_sequence;
    std::optional<async::LoadWindow::Slot> m_slot;
    std::uint8_t m_attempt = 0;
    std::shared_ptr<ClockWait> m_timer;
    std::optional<http::Fetch> m_fetch;
};

}  // namespace

DavOp<DavResponse> DavClient::execute(DavRequest request) const {
    // An oversized body is refused before an exchange exists, so it uses neither a slot nor a
    // sequence number.
    if (request.body.size() > m_state->policy.max_request_bytes)
        return async::ready(DavResult<DavResponse>(std::unexpected(DavError(dav_error::Limit{}))));
    return std::make_unique<Exchange>(m_state, std::move(request));
}

}  // namespace kuv::webdav
