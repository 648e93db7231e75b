// A record per thread, created on first use and dropped when the thread
// ends. Reaching it after it was dropped (from another thread-local's
// destructor) is a programming error, not a use of a destroyed object.
#pragma once

#include <kuv/base/panic.hpp>

#include <memory>

namespace kuv::gtk::detail {

template <class T>
T& per_thread() {
    // Trivially destructible, so it can still be read after the slot's destructor ran.
    thread_local bool dropped = false;
    thread_local struct Slot {
        std::unique_ptr<T> value;
        ~Slot() {
            dropped = true;
            value.reset();
        }
    } slot;
    if (dropped) throw Panic("kuv-toolkit-gtk: the thread's renderer state is gone");
    if (!slot.value) slot.value = std::make_unique<T>();
    return *slot.value;
}

} // namespace kuv::gtk::detail
