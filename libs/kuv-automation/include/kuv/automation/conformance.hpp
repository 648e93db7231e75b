// The registry of conformance tests (checks of the toolkit and of the
// application's pages that the automation engine runs inside the live
// program) and the per-thread state through which a running test is
// observed: the current test, captured URLs and announcements, a reset
// callback (the application's test host, which shows the current test's
// page) and a note (why that page could not be built). Tests are registered
// at static initialisation with `ConformanceRegistration`; the framework
// registers none.
#pragma once

#include <kuv/async/flow.hpp>
#include <kuv/automation/test_driver.hpp>
#include <kuv/core/piece.hpp>
#include <kuv/core/task.hpp>
#include <kuv/core/tree_types.hpp>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

// The conformance engine's status sink: a message kind and an optional
// text, answered with the pending completion of the report.
using StatusSink = std::function<std::unique_ptr<Future>(std::uint8_t kind, std::optional<std::string> text)>;

struct TestRequirement {
    std::string name;
    std::function<SupportLevel()> check;
};

using TestBody = std::function<async::Flow<TestOutcome>(std::shared_ptr<TestDriver>)>;

struct TestRecord {
    std::string display_name;
    // Named probes: a test whose probe answers unsupported is skipped.
    std::vector<TestRequirement> requirements;
    std::shared_ptr<const std::function<std::unique_ptr<Future>(StatusSink&)>> after_hook;
    // Overrides the run's limit for this test.
    std::optional<double> time_limit_secs{};
    // What the test proves; "kind:" and a piece kind ties it to that kind's renderer.
    std::vector<std::string> proves{};
    // Capabilities the test needs; it is skipped when the toolkit lacks one.
    std::vector<Cap> required_caps{};
    // Screenshots of the settled page, taken before the body runs.
    std::vector<std::string> shots{};
    // Built by the application's test host for a test that is not headless.
    std::function<AnyPieceBox()> page{};
    TestBody body{};
    bool headless = false;
};

struct ConformanceTest {
    // The path of the test function; its last "::" segment is its own name.
    std::string_view name;
    void (*build)(TestRecord&);
};

// Adds an entry to the table while the program starts.
struct ConformanceRegistration {
    explicit ConformanceRegistration(ConformanceTest test);
};

namespace conformance {

// Every registered test, sorted by display name (bytes; equal names keep
// their registration order).
std::vector<TestRecord> tests();
std::vector<TestRecord> tests_of(const std::vector<ConformanceTest>& table);
TestRecord test_entry(const ConformanceTest& entry);
// The last "::" segment, trimmed, with "_" turned into "-".
std::string display_name(std::string_view name);
// The message for the first repeated display name.
std::optional<std::string> test_index();
std::optional<std::string> test_index_of(const std::vector<ConformanceTest>& table);

// True when a reset callback ran.
bool begin_test(TestRecord record);
void end_test();
std::optional<TestRecord> current_test();
void set_reset_callback(std::shared_ptr<const std::function<void()>> callback);

// Both captures on (each emptied) or off.
void set_capture(bool on);
// True when captured; the URL is then not opened.
bool capture_opened_url(std::string_view url);
void capture_announcement(std::string_view text);
std::vector<std::string> opened_urls();
std::vector<std::string> announcements();
void set_note(std::string note);
std::optional<std::string> take_note();

std::unique_ptr<Future> report(StatusSink& sink, std::string text);
std::unique_ptr<Future> report_bare(StatusSink& sink);
// The first requirement whose check answers unsupported.
std::optional<std::string> unsupported_requirement(const TestRecord& record);
std::unique_ptr<Future> run_after_hook(const TestRecord& record, StatusSink& sink);

} // namespace conformance

// The text of a caught failure; "a panic with no message" when it carries none.
std::string panic_message(std::exception_ptr failure);

namespace tree {
// Opens the URL with the system's default handler; while a conformance test
// captures, records it instead.
void open_url(std::string url);
} // namespace tree

} // namespace kuv
