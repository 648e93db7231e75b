/*
 * Holds the application configuration per thread, so one set on a thread stays unseen by the
 * others.
 */
#include <kuv/base/thread_slot.hpp>
#include <kuv/core/app_config.hpp>

namespace kuv::windows {
namespace {

struct ConfigState {
    std::optional<AppConfig> config;
};

constinit thread_local ThreadSlot<ConfigState> t_config{
    "kuv: application configuration used during or after its thread's teardown"};

} // namespace

void set_app_config(const AppConfig& config) { t_config.get().config = config; }

// Returns a copy, or none until this thread sets one.
std::optional<AppConfig> app_config() { return t_config.get().config; }

} // namespace kuv::windows
