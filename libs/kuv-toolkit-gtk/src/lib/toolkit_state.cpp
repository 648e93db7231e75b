/*
 * Keeps one ToolkitState per thread, through the per_thread slot.
 */
#include "per_thread.hpp"
#include "toolkit_state.hpp"

namespace kuv::gtk::detail {

ToolkitState& toolkit_state() { return per_thread<ToolkitState>(); }

} // namespace kuv::gtk::detail
