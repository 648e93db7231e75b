/*
 * Works out how long to wait before a retry, or that there should be none. The delay doubles with
 * each attempt up to a cap, is spread by a repeatable draw, and is raised to the server's own wait
 * if that is longer.
 */
#include <kuv/webdav/transfer_policy.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kuv::webdav {
namespace {

constexpr std::uint64_t golden_ratio = 0x9E3779B97F4A7C15ull;

nanoseconds saturating_shift(nanoseconds base, unsigned shift) {
    constexpr auto max = std::numeric_limits<nanoseconds::rep>::max();
    if (base.count() <= 0) return nanoseconds(0);
    // Compared before shifting, since the shift itself could overflow. A base of 500 ms shifted by
    // 2 gives 2 s; a value that would not fit becomes the maximum.
    if (base.count() > (max >> shift)) return nanoseconds(max);
    return nanoseconds(base.count() << shift);
}

// Gives 0 to 1000, and the same inputs give the same draw, so a fixed seed makes delays
// repeatable.
std::uint64_t jitter_draw(std::uint64_t sequence, std::uint8_t attempt, std::uint64_t seed) {
    std::uint64_t x = sequence ^ (static_cast<std::uint64_t>(attempt) * golden_ratio) ^ seed;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    return x % 1001;
}

}  // namespace

TransferPolicy TransferPolicy::with_defaults(http::Clock& clock) {
    TransferPolicy policy;
    // Wrapping arithmetic: the seed only has to differ between runs.
    policy.jitter_seed = static_cast<std::uint64_t>(clock.now().count());
    return policy;
}

TransferPolicy TransferPolicy::with_defaults() {
    http::SystemClock clock;
    return with_defaults(clock);
}

std::optional<nanoseconds> retry_delay(const TransferPolicy& policy, std::uint8_t attempt,
                                       std::optional<nanoseconds> retry_after, std::uint64_t sequence,
                                       RetryCause cause) {
    std::uint8_t max_attempts = cause == RetryCause::Load ? std::max(policy.max_attempts, policy.max_load_attempts)
                                                          : policy.max_attempts;
    // At least one attempt is assumed. Attempts count from 1, so a limit of 0 or 1 means the first
    // failure is final.
    max_attempts = std::max<std::uint8_t>(max_attempts, 1);
    if (attempt >= max_attempts) return std::nullopt;
    // The first retry already waits twice the base, as the attempt number is 1 by then. The shift
    // stops at 16.
    nanoseconds exponential = saturating_shift(policy.retry_base, std::min<unsigned>(attempt, 16));
    nanoseconds capped = std::min(exponential, policy.retry_cap);
    auto r = jitter_draw(sequence, attempt, policy.jitter_seed);
    // Half of the capped delay is fixed and up to another half is drawn. With 8 s capped and a
    // draw of 500, this is 8 * 500 / 2000 = 2 s, for a delay of 6 s out of a range of 4 to 8.
    double jitter_seconds = std::chrono::duration<double>(capped).count() * static_cast<double>(r) / 2000.0;
    nanoseconds delay = capped / 2 + nanoseconds(static_cast<nanoseconds::rep>(std::llround(jitter_seconds * 1e9)));
    delay = std::max(delay, retry_after.value_or(nanoseconds(0)));
    // A server that asks for more than the cap gets no retry, as coming back sooner would ignore
    // its request.
    if (delay > policy.retry_cap) return std::nullopt;
    return delay;
}

}  // namespace kuv::webdav
