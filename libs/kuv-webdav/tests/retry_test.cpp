/*
 * Checks how long to wait before another attempt, when to give up, and how a response status turns
 * into an error. The delay combines the policy's attempt limit and jittered backoff with a wait
 * the server may ask for. That wait is parsed from Retry-After text, relative to a given time for
 * dates, and travels inside the status error.
 */
#include <kuv/webdav/retry_after.hpp>
#include <kuv/webdav/status_check.hpp>
#include <kuv/webdav/transfer_policy.hpp>

#include <gtest/gtest.h>

namespace kuv::webdav {
namespace {

using namespace std::chrono_literals;

TEST(RetryDelay, JitteredBackoffWithinItsBounds) {
    TransferPolicy policy;
    for (std::uint64_t seed : {0ull, 1ull, 0xDEADBEEFull}) {
        policy.jitter_seed = seed;
        // With the default policy the full backoff is 1 s after the first attempt and 2 s after
        // the second, and the jitter takes off at most half. The third attempt is the last, so no
        // delay follows it.
        for (std::uint64_t sequence = 0; sequence < 50; ++sequence) {
            SCOPED_TRACE(sequence);
            auto first = retry_delay(policy, 1, std::nullopt, sequence);
            ASSERT_TRUE(first.has_value());
            EXPECT_GE(*first, 500ms);
            EXPECT_LE(*first, 1s);
            auto second = retry_delay(policy, 2, std::nullopt, sequence);
            ASSERT_TRUE(second.has_value());
            EXPECT_GE(*second, 1s);
            EXPECT_LE(*second, 2s);
            EXPECT_FALSE(retry_delay(policy, 3, std::nullopt, sequence).has_value());
        }
    }
}

TEST(RetryDelay, DrawIsFixedBySeedSequenceAndAttempt) {
    TransferPolicy policy;
    // A draw of 218 thousandths of the 500 ms between half and full backoff adds 109 ms, giving
    // 609 ms.
    policy.jitter_seed = 0;
    // x = 0x9E3779B97F4A7C15 after the xorshift steps is 218 modulo 1001.
    EXPECT_EQ(retry_delay(policy, 1, std::nullopt, 0), 500ms + 109ms);
    TransferPolicy twin = policy;
    EXPECT_EQ(retry_delay(policy, 2, std::nullopt, 7), retry_delay(twin, 2, std::nullopt, 7));
}

TEST(RetryDelay, RetryAfterRaisesTheWaitUpToTheCap) {
    TransferPolicy policy;
    // The requested 10 s outweighs a backoff of at most 1 s. Exactly 15 s is still allowed, but 20
    // s ends the retries rather than being cut to the cap.
    EXPECT_EQ(retry_delay(policy, 1, 10s, 0), 10s);
    EXPECT_EQ(retry_delay(policy, 1, 15s, 0), 15s);
    EXPECT_FALSE(retry_delay(policy, 1, 20s, 0).has_value());
    // Zero attempts behaves like one: no retry.
    for (std::uint8_t attempts : {0, 1}) {
        policy.max_attempts = attempts;
        EXPECT_FALSE(retry_delay(policy, 1, std::nullopt, 0).has_value());
    }
}

TEST(ParseRetryAfter, SecondsAndDates) {
    // A fixed present makes the waits computed from dates exact.
    auto now = std::chrono::system_clock::from_time_t(784111777);  // Sun, 06 Nov 1994 08:49:37 GMT
    auto parse = [&](std::string_view text) { return parse_retry_after(text, now); };
    EXPECT_EQ(parse("10"), 10s);
    EXPECT_EQ(parse(" +3 "), 3s);
    EXPECT_EQ(parse("0"), 0s);
    // A negative count is treated as absent, unlike a date in the past, which gives 0 s.
    for (std::string_view absent : {"-3", "3.5", "", "+", "-", "soon", "1 0"}) {
        SCOPED_TRACE(absent);
        EXPECT_FALSE(parse(absent).has_value());
    }
    // The three date forms of HTTP, lying one hour, ten seconds and one minute after `now`.
    EXPECT_EQ(parse("Sun, 06 Nov 1994 09:49:37 GMT"), 1h);
    EXPECT_EQ(parse("Sunday, 06-Nov-94 08:49:47 GMT"), 10s);
    EXPECT_EQ(parse("Sun Nov  6 08:50:37 1994"), 60s);
    EXPECT_EQ(parse("Sat, 05 Nov 1994 08:49:37 GMT"), 0s);
    EXPECT_FALSE(parse("Sun, 31 Feb 1994 08:49:37 GMT").has_value());
    const auto far = parse("Fri, 31 Dec 9999 23:59:59 GMT");
    ASSERT_TRUE(far.has_value());
    EXPECT_GT(*far, std::chrono::hours(24 * 365 * 200)) << "a date past the clock's range waits long, never 0 s";
    EXPECT_FALSE(parse_retry_after(std::nullopt, now).has_value());
}

TEST(CheckStatus, AcceptedRedirectOrStatus) {
    http::Response response;
    response.status = 204;
    EXPECT_TRUE(check_status(response, {200, 204}, DavOutcome::MayHaveApplied).has_value());
    for (std::uint16_t redirect : {301, 302, 303, 307, 308}) {
        response.status = redirect;
        auto checked = check_status(response, {200}, DavOutcome::NotSent);
        ASSERT_FALSE(checked.has_value());
        EXPECT_EQ(checked.error(), DavError(dav_error::Redirect{redirect, DavOutcome::NotSent}));
    }
    response.status = 503;
    // The error carries the full 20 s; whether that is too long to wait is decided by the delay
    // calculation.
    response.headers = {{"Retry-After", "20"}};
    auto checked = check_status(response, {200}, DavOutcome::MayHaveApplied);
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error(), DavError(dav_error::Status{503, 20s, DavOutcome::MayHaveApplied}));
    // 304 is in the 3xx range but is reported as a plain status, not as a redirect.
    response.status = 304;
    response.headers.clear();
    EXPECT_EQ(check_status(response, {200}, DavOutcome::NotSent).error(),
              DavError(dav_error::Status{304, std::nullopt, DavOutcome::NotSent}));
}

}  // namespace
}  // namespace kuv::webdav
