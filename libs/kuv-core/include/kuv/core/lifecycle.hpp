// Lifecycle phases of the application. Entering a phase does the
// framework's own work for it (what the libraries above registered, such as
// frames saved or ticks suspended; tasks ended before termination and at
// exit), then runs the handlers registered for it, each contained.
// WillTerminate and DidExit run at most once per process, whoever raises them
// first; DidExit ends with the exit report.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

enum class LifecyclePhase : std::uint8_t {
    WillLaunch = 0,
    DidLaunch = 1,
    DidBecomeActive = 2,
    WillResignActive = 3,
    WillEnterForeground = 4,
    DidEnterBackground = 5,
    DidReceiveMemoryWarning = 6,
    WillTerminate = 7,
    DidExit = 8,
};

std::string_view phase_name(LifecyclePhase phase);
// The phase with this code, none for codes above 8: the pump ignores a
// lifecycle event that carries one.
std::optional<LifecyclePhase> phase_from_code(std::uint8_t code);

using LifecycleHandler = std::shared_ptr<const std::function<void()>>;

void lifecycle(LifecyclePhase phase);

// The framework's own work for phases, registered once per process while the
// program starts by the libraries that have some (in registration order,
// before the phase's handlers, for every phase: the work picks its phases).
using PhaseWork = void (*)(LifecyclePhase phase);
void add_framework_work(PhaseWork work);
// Handlers stay registered for the thread's life and run in registration order.
void on_lifecycle(LifecyclePhase phase, LifecycleHandler handler);
void on_lifecycle(LifecyclePhase phase, std::function<void()> handler);

// Whether the installed toolkit delivers the phase; without a tree, every
// phase but WillEnterForeground, DidEnterBackground and
// DidReceiveMemoryWarning.
bool lifecycle_supported(LifecyclePhase phase);
// Warns once per phase about handlers of phases the toolkit never delivers.
void check_lifecycle_handlers();

// The handler table. (`kuv::lifecycle` names the entry into a phase, so the
// table's accessors have a namespace of their own.)
namespace lifecycle_table {
// Copies of the phase's handlers in registration order.
std::vector<LifecycleHandler> handlers_for(LifecyclePhase phase);
// The phases that have handlers, in ascending order.
std::vector<LifecyclePhase> registered_phases();
} // namespace lifecycle_table

// Records the name, version and start instant for the exit report, and
// starts the memory profiler when KUV_MEMORY_PROFILE is exactly "1".
void note_launch(std::string title, std::optional<std::string> version);

// Enters DidExit when the process exits, in case the run step did not.
void register_exit_hook();

} // namespace kuv
