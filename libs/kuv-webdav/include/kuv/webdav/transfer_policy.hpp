// The limits and retry rules of one server's requests, and the waits between
// attempts: jittered exponential backoff, never below what Retry-After asks,
// and no retry at all when the wait would pass the cap.
//
//   auto delay = retry_delay(policy, attempt, retry_after, sequence);
//   if (!delay) ... the last attempt's outcome is final ...
#pragma once

#include <kuv/part-http/clock.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kuv::webdav {

using std::chrono::nanoseconds;

struct TransferPolicy {
    nanoseconds timeout = std::chrono::seconds(30);            // every request's inactivity limit
    nanoseconds attempt_deadline = std::chrono::seconds(90);   // each attempt's deadline
    nanoseconds retry_base = std::chrono::milliseconds(500);   // base delay of the backoff
    nanoseconds retry_cap = std::chrono::seconds(15);          // longest wait; a longer one ends the retries
    nanoseconds total_deadline = std::chrono::seconds(120);    // budget of one retried exchange
    std::uint64_t jitter_seed = 0;                             // mixed into every jitter draw
    std::uint8_t max_attempts = 3;                             // 0 counts as 1
    // Attempts of any request the server refuses for load (429, 503): a
    // refused request was not applied, so even a write may be sent again.
    std::uint8_t max_load_attempts = 6;
    // Requests out at once to the server at most; fewer while it refuses for load.
    std::size_t max_in_flight = 8;
    std::uint64_t max_response_bytes = 8'388'608;
    std::uint64_t max_request_bytes = 8'388'608;
    bool allow_constrained = false;
    bool allow_expensive = false;

    // The defaults, seeded with the clock's reading at this moment.
    static TransferPolicy with_defaults(http::Clock& clock);
    static TransferPolicy with_defaults();  // on the system clock
};

// Why an attempt is retried: a transient failure of a request that may be
// repeated, or a refusal for load, which any request may be sent again after.
enum class RetryCause : std::uint8_t { Transient, Load };

// The wait before the next attempt after attempt `attempt` (1 after the
// first), or none when no further attempt is made.
std::optional<nanoseconds> retry_delay(const TransferPolicy& policy, std::uint8_t attempt,
                                       std::optional<nanoseconds> retry_after, std::uint64_t sequence,
                                       RetryCause cause = RetryCause::Transient);

}  // namespace kuv::webdav
