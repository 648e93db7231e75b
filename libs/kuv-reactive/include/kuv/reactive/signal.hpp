// Signals: reactive values of a fixed type.
//
//   kuv::Signal<int> count{0};                 // under the current owner
//   kuv::create_effect([=] { show(count.get()); });
//   count.set(1);                              // the effect re-runs in the next drain
//
// A tracked read (with, get, try_with) inside a running effect or memo makes
// it depend on the signal. A notifying write stamps the signal, marks its
// dependents and, outside batches and drains, calls the flush scheduler once
// per drain. Once the signal's owner is disposed, reads throw the
// disposed-read panic (try_with answers nothing) and writes are ignored.
// Writing a signal while a with() or try_with() read of it runs throws the
// write-guard panic. Update closures and the release of replaced values run
// while the runtime is taken: they must not use reactive operations.
//
// set always notifies; set_if_changed compares first, for writers that often
// repeat the value. A write to a disposed signal is ignored without a trace: a
// closure that outlives its view may still write, and that is not an error.
#pragma once

#include <kuv/base/cleanup.hpp>
#include <kuv/reactive/key.hpp>
#include <kuv/reactive/node_read.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/runtime.hpp>
#include <kuv/reactive/tracking.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace kuv {

namespace detail {
// Creates a signal node holding `cell` under `owner`, or the current owner when null.
ReactiveKey create_signal_node(const Owner* owner, CellRef cell, const CreationSite& site);

// A change applied to a cell in place; answers whether to notify.
struct ChangeRef {
    void* context;
    bool (*apply)(void* context, ValueCell& cell);
};
// The write step out of line (Signal::write runs the usual case inline):
// applies the change when the node is live and holds a value of `type`,
// notifies when the change says so, and answers whether the flush
// scheduler is to be called (through request_flush) once everything is
// released. Most writes call none, so they copy none.
bool write_value(ReactiveKey node, const std::type_info& type, ChangeRef change);
// Calls the installed flush scheduler.
void request_flush();

// After an inline write step that notifies, with the runtime it took still
// taken: stamps the live node, marks its readers, gives the runtime back
// (also on a throw) and answers as write_value does.
bool notify_written(ReactiveKey node);

// The inline write step's hold on the runtime and on the cell being written,
// both given back at the end of its scope, also on a throw, unless the
// runtime is handed on to the notification. Taking the runtime is what a
// bookkeeping step does: the read view has no readable heads meanwhile, so a
// reactive operation in the change panics as it would in the out-of-line
// step.
class InlineWriteHold {
public:
    explicit InlineWriteHold(ValueCell& cell) noexcept : m_cell(cell) {
        t_read_view.readable_count = 0;
        cell.begin_write();
    }
    InlineWriteHold(const InlineWriteHold&) = delete;
    InlineWriteHold& operator=(const InlineWriteHold&) = delete;
    ~InlineWriteHold() {
        if (m_handed_on) return;
        m_cell.end_write();
        ReadView& view = t_read_view;
        view.readable_count = view.head_count;
    }

    // Ends the write of the cell and notifies with the runtime still taken:
    // the notification need not take it again.
    bool notify(ReactiveKey node) {
        m_cell.end_write();
        m_handed_on = true;
        return notify_written(node);
    }

private:
    ValueCell& m_cell;
    bool m_handed_on = false;
};

void enter_batch();
// Leaves a batch normally: at depth 0 drains what is pending.
void leave_batch();
// Leaves a batch that is unwinding: lowers the depth only.
void leave_batch_unwinding() noexcept;
} // namespace detail

template <class T>
class Signal {
public:
    using value_type = T;

    // A new signal under the current owner.
    explicit Signal(T initial, CreationSite site = {})
        : m_key(detail::create_signal_node(nullptr, detail::make_cell<T>(std::move(initial)), site)), m_site(site) {}

    // A handle for a node made by create_signal, with the same site.
    static Signal from_key(ReactiveKey key, CreationSite site) { return Signal(key, site); }

    ReactiveKey key() const noexcept { return m_key; }
    const CreationSite& site() const noexcept { return m_site; }
    friend bool operator==(const Signal& a, const Signal& b) noexcept { return a.m_key == b.m_key; }

    // Tracked read through `reader`, which gets a const view and may read and
    // write other signals.
    template <class F>
    auto with(F&& reader) const {
        return detail::read<T>(m_key, m_site, std::forward<F>(reader));
    }
    T get() const { return detail::copy_value<T, true>(m_key, m_site); }
    // Tracked read that answers nothing (records nothing) once the signal is
    // gone: an optional of the reader's result, or a bool for a void reader.
    template <class F>
    auto try_with(F&& reader) const {
        return detail::try_read<T>(m_key, std::forward<F>(reader));
    }
    template <class F>
    auto with_untracked(F&& reader) const {
        return untracked([&] { return with(std::forward<F>(reader)); });
    }
    T get_untracked() const { return detail::copy_value<T, false>(m_key, m_site); }

    // Reads the held object (a shared accessor or callback) untracked, then
    // calls `entry` with it outside the untracked section, so what the entry
    // reads is tracked by the caller's observer.
    template <class F>
    auto emit(F&& entry) const {
        T object = get_untracked();
        return std::invoke(std::forward<F>(entry), object);
    }

    // Stores the value and always notifies.
    void set(T value) const {
        call(write([&value](T& stored) {
            stored = std::move(value);
            return true;
        }));
    }
    // Stores and notifies only when the value differs from the stored one.
    void set_if_changed(T value) const
        requires std::equality_comparable<T>
    {
        call(write([&value](T& stored) {
            if (stored == value) return false;
            stored = std::move(value);
            return true;
        }));
    }
    // Changes the value in place and always notifies.
    template <class F>
    void update(F&& change) const {
        call(write([&change](T& stored) {
            std::forward<F>(change)(stored);
            return true;
        }));
    }
    // The write step: `change(T&)` answers whether to notify. Answers
    // whether the caller must call detail::request_flush, which it does once
    // it has released what the change used.
    template <class F>
    [[nodiscard]] bool write(F&& change) const {
        // A live signal of this type whose value no read holds is written
        // inline; everything else (the write-guard panic, a gone signal,
        // another type, the runtime in use) takes the out-of-line step.
        detail::NodeHead* head = detail::inline_head<T>(m_key);
        if (!head || !head->cell.get()->is_free()) [[unlikely]]
            return write_out_of_line(change);
        auto& cell = static_cast<detail::TypedCell<T>&>(*head->cell.get());
        detail::InlineWriteHold hold(cell);
        if (!std::forward<F>(change)(cell.value)) return false;
        return hold.notify(m_key);
    }

private:
    Signal(ReactiveKey key, CreationSite site) noexcept : m_key(key), m_site(site) {}
    // Out of line, so the inline write saves no registers for it.
    template <class F>
    [[gnu::noinline]] bool write_out_of_line(F& change) const {
        using Change = std::remove_reference_t<F>;
        detail::ChangeRef ref{const_cast<void*>(static_cast<const void*>(std::addressof(change))),
                              [](void* context, detail::ValueCell& cell) -> bool {
                                  auto& typed = static_cast<detail::TypedCell<T>&>(cell);
                                  return (*static_cast<Change*>(context))(typed.value);
                              }};
        return detail::write_value(m_key, typeid(T), ref);
    }
    static void call(bool flush) {
        if (flush) [[unlikely]]
            detail::request_flush();
    }

    ReactiveKey m_key;
    CreationSite m_site;
};

// A signal under the given owner (alive or not: under a gone owner it belongs
// to no owner and is never disposed).
template <class T>
Signal<std::remove_cvref_t<T>> create_signal(Owner owner, T&& initial, CreationSite site = {}) {
    using V = std::remove_cvref_t<T>;
    return Signal<V>::from_key(detail::create_signal_node(&owner, detail::make_cell<V>(std::forward<T>(initial)), site),
                               site);
}

// Runs `work` with the drain deferred: writes inside mark and queue but
// schedule nothing; when the outermost batch ends without a throw and work is
// pending, the drain runs before batch returns.
template <class F>
decltype(auto) batch(F&& work) {
    detail::enter_batch();
    Cleanup leave_unwinding = [] { detail::leave_batch_unwinding(); };
    if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
        std::forward<F>(work)();
        std::move(leave_unwinding).cancel();
        detail::leave_batch();
    } else {
        auto result = std::forward<F>(work)();
        std::move(leave_unwinding).cancel();
        detail::leave_batch();
        return result;
    }
}

} // namespace kuv
