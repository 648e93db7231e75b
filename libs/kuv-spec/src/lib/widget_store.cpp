#include <kuv/spec/widget_store.hpp>

#include <kuv/base/thread_slot.hpp>
#include <kuv/process/ffi_guard.hpp>

#include <atomic>
#include <vector>

namespace kuv::spec_hooks {
namespace {

struct HookList {
    std::vector<Hook> hooks;
};

constinit thread_local ThreadSlot<HookList> t_hooks{"kuv-spec: widget store made during thread teardown"};

std::atomic<EntryWatch> entry_watch{nullptr};

} // namespace

void add(Hook hook) { t_hooks.get().hooks.push_back(std::move(hook)); }

void run_all(const void* widget) {
    const HookList* list = t_hooks.if_created();
    if (list == nullptr) return;
    // A snapshot: a hook may make a store, which adds to the list.
    const std::vector<Hook> hooks = list->hooks;
    // A failing release handler is contained, so the stores after it still
    // forget the widget.
    for (const Hook& hook : hooks) process::ffi_guard([&] { hook(widget_key(widget)); });
}

void set_entry_watch(EntryWatch watch) { entry_watch.store(watch); }

void watch_entry(const void* widget) {
    if (const EntryWatch watch = entry_watch.load()) watch(widget);
}

} // namespace kuv::spec_hooks
