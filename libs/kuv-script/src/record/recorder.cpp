// The recorder's state and the two observers that feed it. Everything runs
// on the main thread, where the framework reports actions and routes.
#include "recorder.hpp"

#include <kuv/core/core_state.hpp>
#include <kuv/core/lifecycle.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/image/readout.hpp>
#include <kuv/nav/nav.hpp>

#include <cstdio>
#include <fstream>

namespace kuv::script::record {
namespace {

struct Recorder {
    bool recording = false;
    bool action_log = false;
    std::vector<Step> steps;
    std::vector<std::optional<std::string>> labels;
    std::optional<std::filesystem::path> path;
    // The element of the last press without a position: the press with a
    // position that the same click reports next is not a second tap.
    std::optional<std::string> last_press;
    // The pump pass of a recorded tap or selection, which a navigation it
    // caused replaces.
    std::optional<std::uint64_t> navigation_marker;
};

Recorder& recorder() {
    thread_local Recorder state;
    return state;
}

void save(const Recorder& state) {
    if (!state.path) return;
    // A failed write is tried again with the next change.
    std::ofstream file(*state.path, std::ios::binary | std::ios::trunc);
    file << write_script(state.steps, state.labels);
}

void log(const Step& step, const std::optional<std::string>& label, bool recording) {
    std::fputs((log_line(step, label, recording) + "\n").c_str(), stdout);
    std::fflush(stdout);
}

bool merges(const Step& last, const Step& next) {
    if (last.get_if<op::Navigate>() && next.get_if<op::Navigate>()) return true;
    if (const auto* a = last.get_if<op::Select>(), *b = next.get_if<op::Select>(); a && b) return a->id == b->id;
    if (const auto* a = last.get_if<op::Input>(), *b = next.get_if<op::Input>(); a && b) return a->id == b->id;
    return false;
}

void push_step(Recorder& state, Step step, std::optional<std::string> label) {
    if (!state.steps.empty() && merges(state.steps.back(), step)) {
        state.steps.back() = std::move(step);
        state.labels.back() = std::move(label);
        return;
    }
    state.steps.push_back(std::move(step));
    state.labels.push_back(std::move(label));
}

bool leads_to_navigation(const Step& step) { return step.get_if<op::Tap>() || step.get_if<op::Select>(); }

// The element's label, or else its text; a secure field's text is the secret
// it hides, so such a field without a label is named by its identifier alone.
std::optional<std::string> label_of(NodeTree& nodes, NodeId node, bool secure) {
    if (const auto record = nodes.accessibility(node); record && record->label && !record->label->empty())
        return record->label;
    if (secure) return std::nullopt;
    if (auto text = nodes.node_text(node); text && !text->empty()) return text;
    return std::nullopt;
}

// What the tree tells about the event's element; none without an
// identifier, or while the tree is busy.
std::optional<ObservedAction> observe(NodeId node, const Event& event) {
    return try_with_tree([&](NodeTree& nodes) -> std::optional<ObservedAction> {
               auto id = nodes.element_id(node);
               if (!id) return std::nullopt;
               ObservedAction action{std::move(*id), event, std::nullopt, false};
               const AnyValue shown = nodes.read_native_value(node);
               if (const auto* readout = shown.get<NativeReadout>()) action.secure = readout->secure;
               action.label = label_of(nodes, node, action.secure);
               return action;
           })
        .value_or(std::nullopt);
}

// Once the program has exited, tearing the interface down still posts
// events; they are no actions of the person and the tree may be half gone.
void stop_observing() {
    set_action_observer(nullptr);
    nav::set_route_observer(nullptr);
}

}  // namespace

void follow_lifecycle(LifecyclePhase phase) {
    const Recorder& state = recorder();
    if (!state.recording && !state.action_log) return;
    if (phase == LifecyclePhase::DidLaunch) observe();
    if (phase == LifecyclePhase::DidExit) stop_observing();
}

void observe() {
    set_action_observer(std::make_shared<const ActionObserver>([](std::optional<NodeId> target, const Event& event) {
        const Recorder& state = recorder();
        if ((!state.recording && !state.action_log) || !target) return;
        if (auto action = observe(*target, event)) on_action(std::move(*action));
    }));
    nav::set_route_observer(std::make_shared<const RouteObserver>(
        [](const std::string& route, const std::optional<std::string>& label) {
            const Recorder& state = recorder();
            if (state.recording || state.action_log) on_route(route, label);
        }));
}

void start(std::filesystem::path path) {
    Recorder& state = recorder();
    if (!state.recording) {
        const bool action_log = state.action_log;
        state = Recorder{};
        state.action_log = action_log;
        state.recording = true;
    }
    state.path = std::move(path);
    save(state);
}

void start_action_log() { recorder().action_log = true; }

void on_action(ObservedAction action) {
    Recorder& state = recorder();
    // An event that makes no step is no action and leaves a pending press alone.
    auto step = step_of(action);
    if (!step) return;
    if (action.event.get<ev::Tap>() && state.last_press == action.id) return;
    if (action.event.get<ev::Clicked>()) state.last_press = action.id;
    else state.last_press.reset();
    log(*step, action.label, state.recording);
    if (!state.recording) return;
    const bool marks = leads_to_navigation(*step);
    push_step(state, std::move(*step), std::move(action.label));
    state.navigation_marker = marks ? std::optional(pump_pass()) : std::nullopt;
    save(state);
}

void on_route(const std::string& route, const std::optional<std::string>& label) {
    Recorder& state = recorder();
    Step step{op::Navigate{route}};
    if (!state.recording) return log(step, label, false);
    const std::uint64_t now = pump_pass();
    const bool replaces = state.navigation_marker && (now < *state.navigation_marker ? 0 : now - *state.navigation_marker) <= 1 &&
                          !state.steps.empty() && leads_to_navigation(state.steps.back());
    log(step, label, true);
    if (replaces) {
        state.steps.back() = std::move(step);
        state.labels.back() = label;
    } else {
        push_step(state, std::move(step), label);
    }
    state.navigation_marker.reset();
    save(state);
}

std::optional<Step> step_of(const ObservedAction& action) {
    const Event& event = action.event;
    if (event.get<ev::Clicked>() || event.get<ev::Tap>()) {
        op::Tap tap;
        tap.id = action.id;
        tap.repeat = 1;
        return Step{std::move(tap)};
    }
    if (const auto* text = event.get<ev::TextChanged>()) {
        op::Input input;
        input.id = action.id;
        input.text = action.secure ? std::string(masked_text) : text->text;
        return Step{std::move(input)};
    }
    const auto select = [&](std::int64_t index) {
        op::Select step;
        step.id = action.id;
        step.index = index;
        return Step{std::move(step)};
    };
    if (const auto* flag = event.get<ev::SwitchChanged>()) return select(flag->on ? 1 : 0);
    if (const auto* selected = event.get<ev::Selected>()) return select(selected->index);
    if (const auto* value = event.get<ev::ValueCommitted>()) {
        op::SetValue step;
        step.id = action.id;
        step.value = value->value;
        return Step{std::move(step)};
    }
    if (const auto* row = event.get<ev::RowActivated>()) {
        op::Activate step;
        step.id = action.id;
        step.index = row->position;
        return Step{std::move(step)};
    }
    return std::nullopt;
}

}  // namespace kuv::script::record
