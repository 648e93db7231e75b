// The action recorder and the action log: what a person does becomes steps
// of a script kept on disk, and a line per action on standard output. Both
// listen to the framework's action and route observers on the main thread.
//
//   record::start("/tmp/session.yaml");   // or record::start_action_log();
//   kuv::add_framework_work(&record::follow_lifecycle);
#pragma once

#include <kuv/core/event.hpp>
#include <kuv/core/lifecycle.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/script-protocol/step.hpp>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kuv::script::record {

// Records into the script at `path`, written at once; steps already
// recorded are kept when recording was on.
void start(std::filesystem::path path);
// Logs actions although nothing is recorded.
void start_action_log();
// Installs the action and route observers that feed both.
void observe();
// Observes from the launch until the program exited, when tearing the
// interface down still posts events that are nobody's actions. Touches no
// per-thread framework state before then, so that state comes up, and goes
// down at exit, in its usual order.
void follow_lifecycle(LifecyclePhase phase);

// What the observers hand on: an element's action, with the label of the
// element and whether it hides what is typed into it.
struct ObservedAction {
    std::string id;
    Event event;
    std::optional<std::string> label;
    bool secure = false;
};
void on_action(ObservedAction action);
void on_route(const std::string& route, const std::optional<std::string>& label);

// The step an event of an element records, or none for an event that is
// neither recorded nor logged. Text typed into a secure field is masked.
std::optional<Step> step_of(const ObservedAction& action);

// The script document of the steps with each label as a comment.
std::string write_script(std::span<const Step> steps, std::span<const std::optional<std::string>> labels);
// The action log's line for a step, without the line feed.
std::string log_line(const Step& step, const std::optional<std::string>& label, bool recording);

// What typed into a secure field is recorded and logged as.
inline constexpr std::string_view masked_text = "••••••••";

} // namespace kuv::script::record
