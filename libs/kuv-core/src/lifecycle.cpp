/*
 * Delivers lifecycle phases first to the framework's own work and then to the handlers registered
 * on the calling thread. The framework work is one list for the process, while handlers and the
 * record of warnings given are kept per thread. A handler that throws is logged and the rest still
 * run. WillTerminate and DidExit take effect once per process, and both shut down tasks before
 * their handlers run. An installed tree decides which phases are supported; without one a fixed
 * answer is used.
 */
#include <kuv/base/borrow_cell.hpp>
#include <kuv/base/log.hpp>
#include <kuv/base/thread_slot.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/core/exit_report.hpp>
#include <kuv/core/lifecycle.hpp>
#include <kuv/core/task.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/reactive/runtime.hpp>
#include <kuv/reactive/signal.hpp>

#include <array>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <map>
#include <set>

namespace kuv {
namespace {

constexpr std::string_view kLogTarget = "kuv_core::lifecycle";

// Indexed by the enum's numeric value, so the order here must match LifecyclePhase. The size also
// bounds the codes that phase_from_code accepts.
constexpr std::array<std::string_view, 9> kPhaseNames{
    "WillLaunch",     "DidLaunch",          "DidBecomeActive",         "WillResignActive", "WillEnterForeground",
    "DidEnterBackground", "DidReceiveMemoryWarning", "WillTerminate", "DidExit",
};

// Both end the application; raising either twice (the last window closing
// while quitting, the exit hook after the run step) must not repeat them.
std::atomic<bool> g_terminated{false};
std::atomic<bool> g_exited{false};

struct LifecycleState {
    BorrowCell<std::map<LifecyclePhase, std::vector<LifecycleHandler>>> handlers{{}, "kuv: lifecycle registry already in use"};
    BorrowCell<std::set<LifecyclePhase>> warned{{}, "kuv: lifecycle warnings already in use"};
};

constinit thread_local ThreadSlot<LifecycleState> t_lifecycle{
    "kuv: framework state accessed during or after its thread's teardown"};

LifecycleState& registry() { return t_lifecycle.get(); }

// Filled while the program starts, read-only afterwards.
std::vector<PhaseWork>& framework_work() {
    // Built on first use, so work can be added from another file's static initializer whatever the
    // initialization order.
    static std::vector<PhaseWork> work;
    return work;
}

void do_framework_work(LifecyclePhase phase) {
    for (const auto work : framework_work()) work(phase);
}

void run_contained(LifecyclePhase phase, const LifecycleHandler& handler, bool& failed) {
    try {
        (*handler)();
    } catch (...) {
        // Only noted here; dispatch resets the transient state once, after the last handler,
        // however many failed.
        failed = true;
        log::warn(kLogTarget, "an on_lifecycle({}) handler panicked and was contained — the app continues.",
                  phase_name(phase));
    }
}

void dispatch(LifecyclePhase phase) {
    // A copy: handlers may register further handlers while they run.
    const auto handlers = lifecycle_table::handlers_for(phase);
    if (handlers.empty()) return;
    bool failed = false;
    batch([&] {
        for (const auto& handler : handlers) run_contained(phase, handler, failed);
    });
    if (failed) reset_transient_state();
}

void warn_unsupported_lifecycle(LifecyclePhase phase) {
    if (lifecycle_supported(phase)) return;
    // insert reports false for a phase already in the set, so each thread warns about a phase
    // once, however many handlers it has. The borrow ends with this statement, before logging.
    if (!registry().warned.borrow()->insert(phase).second) return;
    log::warn(kLogTarget,
              "an `on_lifecycle({})` handler was registered, but this backend never delivers that phase, so it will "
              "not run. Guard it with `kuv::lifecycle_supported(..)` or a `kuv::require_lifecycle!(..)` "
              "compile-time check (docs/lifecycle.md).",
              phase_name(phase));
}

void enter_did_exit() {
    // exchange tests and sets in one step, so when two callers race only the first goes on.
    if (g_exited.exchange(true)) return;
    // During the thread's teardown its state cannot be reached any more.
    if (t_lifecycle.if_alive()) {
        task::shutdown();
        do_framework_work(LifecyclePhase::DidExit);
        dispatch(LifecyclePhase::DidExit);
    }
    // Tested first so that the report, which reads the memory figure, is not built when it would
    // not be logged.
    if (log::enabled(log::Level::Info)) log::info(kLogTarget, "{}", exit_report());
}

void exit_hook() noexcept {
    // An exception cannot unwind through the C library's exit handling; the
    // noexcept boundary turns it into an abort.
    lifecycle(LifecyclePhase::DidExit);
}

} // namespace

std::string_view phase_name(LifecyclePhase phase) { return kPhaseNames[static_cast<std::size_t>(phase)]; }

std::optional<LifecyclePhase> phase_from_code(std::uint8_t code) {
    // There are nine names, so codes 0 to 8 pass and 9 is refused; phase_name indexes its table
    // without a check and relies on this.
    if (code >= kPhaseNames.size()) return std::nullopt;
    return static_cast<LifecyclePhase>(code);
}

void lifecycle(LifecyclePhase phase) {
    switch (phase) {
    case LifecyclePhase::WillTerminate:
        if (g_terminated.exchange(true)) return;
        // Framework work still finds tasks running here, unlike in DidExit, where the shutdown
        // comes first.
        do_framework_work(phase);
        task::shutdown();
        dispatch(phase);
        return;
    case LifecyclePhase::DidExit:
        enter_did_exit();
        return;
    default:
        do_framework_work(phase);
        dispatch(phase);
    }
}

void add_framework_work(PhaseWork work) { framework_work().push_back(work); }

void on_lifecycle(LifecyclePhase phase, LifecycleHandler handler) {
    registry().handlers.borrow()->operator[](phase).push_back(std::move(handler));
    // Without a tree the backend's answer is not known yet; check_lifecycle_handlers goes over the
    // registered phases again when called.
    if (tree_installed()) warn_unsupported_lifecycle(phase);
}

void on_lifecycle(LifecyclePhase phase, std::function<void()> handler) {
    // Shared ownership lets handlers_for copy pointers instead of the callables, and keeps a
    // handler alive while it runs.
    on_lifecycle(phase, std::make_shared<const std::function<void()>>(std::move(handler)));
}

bool lifecycle_supported(LifecyclePhase phase) {
    if (tree_installed()) return tree::lifecycle_supported(phase);
    // The answer without a tree: the foreground, background and memory-warning phases count as
    // unsupported, the other six as supported.
    return phase != LifecyclePhase::WillEnterForeground && phase != LifecyclePhase::DidEnterBackground &&
           phase != LifecyclePhase::DidReceiveMemoryWarning;
}

void check_lifecycle_handlers() {
    for (const auto phase : lifecycle_table::registered_phases()) warn_unsupported_lifecycle(phase);
}

namespace lifecycle_table {

std::vector<LifecycleHandler> handlers_for(LifecyclePhase phase) {
    auto table = registry().handlers.borrow();
    const auto found = table->find(phase);
    if (found == table->end()) return {};
    return found->second;
}

std::vector<LifecyclePhase> registered_phases() {
    std::vector<LifecyclePhase> phases;
    for (const auto& [phase, handlers] : *registry().handlers.borrow()) phases.push_back(phase);
    return phases;
}

} // namespace lifecycle_table

void register_exit_hook() { std::atexit(exit_hook); }

} // namespace kuv
