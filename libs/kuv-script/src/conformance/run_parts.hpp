// The parts of a conformance run: pauses on the main loop, the engine's
// test driver with the screenshots and unread properties it keeps, and the
// two steps that list and run the tests.
#pragma once

#include <kuv/automation/test_driver.hpp>
#include <kuv/script-protocol/response.hpp>
#include <kuv/script-protocol/step.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kuv::script::detail {

// Ready once the delay has passed, counted from the first poll; the main
// loop runs meanwhile.
async::Awaitable<bool> delay(std::uint32_t delay_ms);

// Whole milliseconds since the instant.
inline std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point since) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

// Seconds as whole milliseconds within 0 .. 2^32 - 1 (NaN: 0).
std::uint32_t clamped_ms(double seconds);

// Decodes standard base64 and never fails: line breaks are dropped, a
// character outside the alphabet counts as zero bits, "=" shortens its
// group and a trailing partial group is ignored.
std::string base64_decode_lenient(std::string_view text);

// Runs test steps like a driver's requests, repeating a step while its
// answer is retryable for at most 5 s.
class EngineTestDriver final : public TestDriver, public std::enable_shared_from_this<EngineTestDriver> {
public:
    struct Shot {
        std::string name;
        std::string png; // bytes
    };

    async::Awaitable<TestOutcome> run(TestStep step) override;

    // What the run reads once the test has ended.
    std::vector<Shot> shots;
    // Each "{element id} {property}" the toolkit could not read back.
    std::vector<std::string> unread;
};

Response list_tests();
Response run_tests(const op::RunTests& step);

} // namespace kuv::script::detail
