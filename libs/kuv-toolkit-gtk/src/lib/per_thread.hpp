// A record per thread, created on first use and dropped when the thread
// ends. Reaching it after it was dropped (from another thread-local's
// destructor) is a programming error, not a use of a destroyed object;
// clean-ups that may run that late ask `per_thread_if_alive` instead.
#pragma once

#include <kuv/base/panic.hpp>

#include <memory>

namespace kuv::gtk::detail {

template <class T>
struct PerThreadSlot {
    // Trivially destructible, so it can still be read after the slot's destructor ran.
    static inline thread_local bool dropped = false;
    static inline thread_local struct Slot {
        std::unique_ptr<T> value;
        ~Slot() {
            dropped = true;
            value.reset();
        }
    } slot;
};

template <class T>
T& per_thread() {
    if (PerThreadSlot<T>::dropped) throw Panic("kuv-toolkit-gtk: the thread's renderer state is gone");
    auto& slot = PerThreadSlot<T>::slot;
    if (!slot.value) slot.value = std::make_unique<T>();
    return *slot.value;
}

// The record, or null once the thread dropped it.
template <class T>
T* per_thread_if_alive() {
    return PerThreadSlot<T>::dropped ? nullptr : &per_thread<T>();
}

} // namespace kuv::gtk::detail
