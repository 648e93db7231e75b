// Reading a node's value. Reads are the most frequent reactive operation, so
// the runtime keeps what a read needs of each node (its key, its value cell and
// the last observer run that recorded a read of it) in a table reached through
// plain thread-local loads: a read of a live node of the right type runs
// inline, without taking the runtime. Whatever else (no runtime yet, the
// runtime taken, a stale key, another type, a memo to bring up to date, a
// first read in an observer run) takes the out-of-line path, which panics,
// refreshes or records as the case needs.
#pragma once

#include <kuv/reactive/key.hpp>
#include <kuv/reactive/tracking.hpp>
#include <kuv/reactive/value_cell.hpp>

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

namespace kuv::detail {

// One dependency edge as seen from one end. `position` is where the other end
// keeps its edge back to this node, so removing an edge needs no search: the
// last edge of the list fills the hole and its partner is told its new place.
struct Edge {
    ReactiveKey node;
    std::uint32_t position;
};

// One node slot as reads see it. `key` is the node's key while the inline
// read may serve its value and the null key otherwise: in a vacant slot, for
// a node without a value and for a memo whose value is to be brought up to
// date. A head with a key thus always holds a cell.
struct NodeHead {
    ReactiveKey key = ReactiveKey::null();
    CellRef cell;
    // The observer run that last recorded a read of this node.
    std::uint64_t tracked_in_run = 0;

    // Holds `value`, up to date, as the value of `node` from now on and
    // answers the cell held before.
    CellRef replace_cell(ReactiveKey node, CellRef value) noexcept {
        key = value ? node : ReactiveKey::null();
        return std::exchange(cell, std::move(value));
    }
    // Lets the inline read serve the held value as that of `node` again, or not.
    void set_current(ReactiveKey node, bool current) noexcept { key = current && cell ? node : ReactiveKey::null(); }
};

// The thread's runtime as reads see it, kept current by the runtime.
struct ReadView {
    NodeHead* heads = nullptr;
    std::uint32_t head_count = 0;
    // `head_count` while the runtime is free; 0 while a bookkeeping step holds
    // it (reads must not run then), before it exists and after its teardown.
    // One compare of a read's index checks both.
    std::uint32_t readable_count = 0;
    // The run of the tracking observer on top of the observer stack; 0 when
    // there is none or the untracked marker is on top.
    std::uint64_t observer_run = 0;
    // A re-run mostly reads its sources in the last run's order. The edges of
    // that run not read again yet, from the next one expected, and the
    // observer's count of sources read again: reading the expected source
    // only advances them. Left as they are, unread, while `observer_run` is 0.
    const Edge* expected = nullptr;
    const Edge* expected_end = nullptr;
    std::uint32_t* sources_read = nullptr;
};

extern constinit thread_local ReadView t_read_view;

// The observer run published while the observer on top is gone: no run has
// it, so no node's read stamp matches it.
inline constexpr std::uint64_t gone_observer_run = ~std::uint64_t{0};

[[noreturn]] void panic_disposed_read(const CreationSite& site);

// Records the current observer's read of the node and answers its cell, or
// nothing (and records nothing) when the node is gone or holds no value.
CellRef tracked_value_cell(ReactiveKey node);

// Records the current observer's read of a live node and answers `cell`, its
// value cell: the inline read then keeps nothing of its own across the call,
// not even what its fallback would need, as the answer is never null.
[[gnu::returns_nonnull]] ValueCell* track_read(ReactiveKey node, ValueCell* cell);

// The node's head when the inline path can serve it now: the runtime is
// free and the node live, holding a value of type T; otherwise null.
template <class T>
[[gnu::always_inline]] inline NodeHead* inline_head(ReactiveKey node) {
    ReadView& view = t_read_view;
    const std::uint32_t index = node.slot_index();
    if (index >= view.readable_count) [[unlikely]]
        return nullptr;
    NodeHead& head = view.heads[index];
    if (head.key != node) [[unlikely]]
        return nullptr;
    // Another type may be the same one named apart (across shared objects):
    // the out-of-line path compares names.
    if (&head.cell.get()->type() != &typeid(T)) [[unlikely]]
        return nullptr;
    return &head;
}

// The node's cell when the inline path can serve the read, having recorded
// the read when `Tracked`; otherwise null and nothing recorded.
template <class T, bool Tracked>
[[gnu::always_inline]] inline TypedCell<T>* inline_cell(ReactiveKey node) {
    NodeHead* found = inline_head<T>(node);
    if (!found) [[unlikely]]
        return nullptr;
    NodeHead& head = *found;
    ValueCell* cell = head.cell.get();
    if constexpr (Tracked) {
        ReadView& view = t_read_view;
        // A source this run has recorded already needs nothing more.
        if (view.observer_run != 0 && head.tracked_in_run != view.observer_run) {
            // The source expected next is not read in this run yet: the
            // sources it read lead the list, which holds none twice.
            if (view.expected != view.expected_end && view.expected->node == node) {
                head.tracked_in_run = view.observer_run;
                ++view.expected;
                ++*view.sources_read;
            } else {
                cell = track_read(node, cell);
            }
        }
    }
    return static_cast<TypedCell<T>*>(cell);
}

// Whether the inline path may serve a read of the node now; for a memo,
// whether its value is up to date (otherwise, maybe: the out-of-line path
// finds out).
inline bool reads_inline(ReactiveKey node) {
    const ReadView& view = t_read_view;
    const std::uint32_t index = node.slot_index();
    return index < view.readable_count && view.heads[index].key == node;
}

// A tracked reference to the node's cell of type T, or null.
template <class T>
CellRef tracked_typed_cell(ReactiveKey node, TypedCell<T>*& typed) {
    typed = inline_cell<T, true>(node);
    // The reference keeps the value alive should the reader dispose the node.
    if (typed) return CellRef(typed);
    CellRef cell = tracked_value_cell(node);
    typed = cell.template as<T>();
    return cell;
}

// A tracked read of a node's value through `reader`; nothing when the node is
// gone or its value is not a T.
template <class T, class F>
auto try_read(ReactiveKey node, F&& reader) {
    using R = std::invoke_result_t<F, const T&>;
    TypedCell<T>* typed;
    const CellRef cell = tracked_typed_cell<T>(node, typed);
    if constexpr (std::is_void_v<R>) {
        if (!typed) return false;
        ReadBorrow borrow(*typed);
        std::forward<F>(reader)(std::as_const(typed->value));
        return true;
    } else {
        if (!typed) return std::optional<std::remove_cvref_t<R>>();
        ReadBorrow borrow(*typed);
        return std::optional<std::remove_cvref_t<R>>(std::forward<F>(reader)(std::as_const(typed->value)));
    }
}

// As try_read, but a gone node is the disposed-read panic naming `site`.
template <class T, class F>
auto read(ReactiveKey node, const CreationSite& site, F&& reader) {
    TypedCell<T>* typed;
    const CellRef cell = tracked_typed_cell<T>(node, typed);
    if (!typed) panic_disposed_read(site);
    ReadBorrow borrow(*typed);
    return std::forward<F>(reader)(std::as_const(typed->value));
}

// copy_value when the inline path cannot serve the read. Out of line, so the
// inline path saves no registers for it.
template <class T, bool Tracked>
[[gnu::noinline]] T copy_value_slow(ReactiveKey node, const CreationSite& site) {
    const auto copy = [](const T& value) { return value; };
    if constexpr (Tracked) {
        return read<T>(node, site, copy);
    } else {
        return untracked([&] { return read<T>(node, site, copy); });
    }
}

// A copy of the node's value, tracked or not; a gone node is the
// disposed-read panic naming `site`.
template <class T, bool Tracked>
T copy_value(ReactiveKey node, const CreationSite& site) {
    // With the runtime free no write is in flight, and a copy runs no
    // reactive code: the inline path needs neither a borrow nor a reference.
    if (const TypedCell<T>* typed = inline_cell<T, Tracked>(node)) [[likely]]
        return typed->value;
    return copy_value_slow<T, Tracked>(node, site);
}

} // namespace kuv::detail
