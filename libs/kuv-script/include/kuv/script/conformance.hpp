// Conformance runs: the tests the application registered, run inside the
// live program on request ("tests" lists them, "run_tests" runs them and,
// once they are done, answers their report).
//
//   element_label(test_step::Tap{"ok"})                  // "tap ok"
//   to_step(test_step::Tap{"ok"})                         // the step {"op":"tap","id":"ok"}
//   filter_matches("nav-*", "nav-back")                   // true
#pragma once

#include <kuv/automation/test_step.hpp>
#include <kuv/script-protocol/json_text.hpp>
#include <kuv/script-protocol/step.hpp>

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::script {

// One line naming a test step in its failure texts: the op it becomes and
// the element, route, name or text it acts on.
std::string element_label(const TestStep& step);

// The protocol step an outside driver would send for the test step, read
// back by the protocol's own reader; on refusal, the label, ": " and the
// reader's message.
std::expected<Step, std::string> to_step(const TestStep& step);

// A name selected by a filter pattern: equal when the pattern has no "*";
// otherwise "*" stands for any run of bytes.
bool filter_matches(std::string_view pattern, std::string_view name);

struct TestResult {
    std::string name{};
    std::string kind{}; // "gui" or "headless"
    std::string verdict = "pass";
    std::optional<std::string> message{}; // why it failed
    std::optional<std::string> reason{};  // why it was skipped
    std::uint64_t ms = 0;
    std::vector<std::string> proves{};
    std::vector<std::string> shots{};
    std::vector<std::string> native_unread{};

    Json to_json() const;
};

struct TestShot {
    std::string test{};
    std::string name{};
    std::string png_base64{};

    Json to_json() const;
};

struct ConformanceReport {
    std::vector<TestResult> tests{};
    std::vector<TestShot> shots{};
    // Every capability's name to its level letter: "N" native, "E" partial,
    // "-" unsupported.
    std::map<std::string, std::string> caps{};

    Json to_json() const;
};

// The letters of every capability of the installed toolkit, now.
std::map<std::string, std::string> capability_letters();

} // namespace kuv::script
