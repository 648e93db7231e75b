// The engine's test driver: each test step runs through the same dispatch
// as a driver's request, repeated while its answer says waiting can help,
// on the main loop's timers so the interface keeps running in between.
#include "run_parts.hpp"

#include <kuv/script/conformance.hpp>
#include <kuv/script/engine.hpp>

#include <kuv/automation/conformance.hpp>
#include <kuv/base/overloaded.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace kuv::script::detail {
namespace {

using namespace test_step;

// Limits the repeats of one executed step. A value check with a native echo can use it twice, once
// for each of the two.
constexpr std::uint64_t retry_budget_ms = 5000;

// One attempt; a failure that escapes the executor fails the step instead
// of the run.
Response attempt(const Step& step, std::uint32_t request) {
    try {
        return run_step(step, request);
    } catch (...) {
        return Response::error("panicked: " + panic_message(std::current_exception()), false);
    }
}

// The step's element when its answer may list unread properties.
const std::string* readback_element(const TestStep& step) {
    // The pointer leads into the caller's step, which must outlive it.
    return std::visit(Overloaded{[](const AssertNative& s) { return &s.id; },
                                 [](const AssertFrame& s) { return &s.id; },
                                 [](const AssertDisplayed& s) { return &s.id; },
                                 [](const SamplePixel& s) { return &s.id; },
                                 [](const auto&) -> const std::string* { return nullptr; }},
                      step);
}

// Called only for a passing answer, so findings of failed attempts are not kept. An answer whose
// data has another shape is passed over without failing the step.
void keep_findings(EngineTestDriver& driver, const TestStep& step, const Response& answer) {
    if (const auto* shot = std::get_if<Screenshot>(&step)) {
        if (answer.png_base64) driver.shots.push_back({shot->name, base64_decode_lenient(*answer.png_base64)});
        return;
    }
    const std::string* id = readback_element(step);
    if (!id || !answer.data || !answer.data->is_object()) return;
    const auto unread = answer.data->find("unread");
    if (unread == answer.data->end() || !unread->is_array()) return;
    for (const Json& name : *unread)
        if (name.is_string()) driver.unread.push_back(fmt::format("{} {}", *id, name.get<std::string>()));
}

// The driver and the step are taken by value because the coroutine still needs them after each
// wait.
async::Flow<TestOutcome> execute_test_step(std::shared_ptr<EngineTestDriver> driver, TestStep given) {
    const auto step = to_step(given);
    if (!step) co_return std::unexpected(step.error());
    const auto start = std::chrono::steady_clock::now();
    std::uint32_t waited_ms = 0;
    // Drawn once, so all attempts of the step run under the same number.
    const std::uint32_t request = next_request_number();
    for (;;) {
        const Response answer = attempt(*step, request);
        if (answer.ok) {
            keep_findings(*driver, given, answer);
            co_return TestOutcome{};
        }
        const std::uint64_t elapsed = elapsed_ms(start);
        // The larger of clock time and requested pauses counts. After 50 pauses of 100 ms the sum
        // is 5000, so the 51st attempt is the last even if the clock shows less. The first attempt
        // is made in any case.
        const bool again = answer.retryable && elapsed <= std::numeric_limits<std::uint32_t>::max() &&
                           std::max<std::uint64_t>(elapsed, waited_ms) < retry_budget_ms;
        if (!again)
            co_return std::unexpected(fmt::format("{}: {}", element_label(given),
                                                  answer.error_text.value_or("failed")));
        const std::uint32_t pause = answer.fast_retry ? 16 : 100;
        waited_ms += pause;
        co_await delay(pause);
    }
}

// A passing value check is followed by a check of what the widget shows.
std::optional<TestStep> native_echo(const TestStep& step) {
    // Only the compared property is set; the others keep their defaults.
    return std::visit(
        Overloaded{[](const AssertText& s) -> std::optional<TestStep> { return AssertNative{.id = s.id, .text = s.text}; },
                   [](const AssertNumber& s) -> std::optional<TestStep> {
                       return AssertNative{.id = s.id, .number = s.value};
                   },
                   [](const AssertFlag& s) -> std::optional<TestStep> {
                       return AssertNative{.id = s.id, .checked = s.value};
                   },
                   [](const auto&) -> std::optional<TestStep> { return std::nullopt; }},
        step);
}

async::Flow<TestOutcome> run_test_step(std::shared_ptr<EngineTestDriver> driver, TestStep step) {
    if (const auto* pause = std::get_if<Pause>(&step)) {
        // Handled before any translation, so a pause has no retry budget and may last longer than
        // 5 s.
        co_await delay(clamped_ms(pause->secs));
        co_return TestOutcome{};
    }
    // Must be built before the step is moved away in the next statement.
    const auto echo = native_echo(step);
    TestOutcome outcome = co_await execute_test_step(driver, std::move(step));
    // A failed check returns its own error, and the echo is not tried.
    if (!outcome || !echo) co_return outcome;
    co_return co_await execute_test_step(driver, *echo);
}

} // namespace

// The driver must already be owned by a shared_ptr, or shared_from_this throws. The flow holds
// that reference, so the driver lives at least as long as the step.
async::Awaitable<TestOutcome> EngineTestDriver::run(TestStep step) {
    return run_test_step(shared_from_this(), std::move(step)).boxed();
}

} // namespace kuv::script::detail
