#include "list_state.hpp"

#include <kuv/base/thread_slot.hpp>
#include <kuv/core/pump_hooks.hpp>

namespace kuv::detail {
namespace {

constinit thread_local ThreadSlot<ListState> t_lists{"kuv: list state used during or after its thread's teardown"};

// Native list values arrive in display positions; the pump posts them as rows.
[[maybe_unused]] const bool registered = [] {
    pump::translate_with(&translate_list_event);
    return true;
}();

} // namespace

ListState& list_state() { return t_lists.get(); }

} // namespace kuv::detail
