// Records a renderer keeps beside native widgets that the toolkit cannot
// hold itself: a per-thread map from a widget's address to one value. Every
// store puts one release hook on its thread's hook list when it is made; the
// renderer runs the list with each widget it tears down, so no entry
// outlives its widget and a new widget at the same address starts clean.
// The store never dereferences a key and holds no reference through it.
//
//   kuv::WidgetStore<ButtonStyle> styles;
//   styles.insert(button, style);
//   if (const auto shown = styles.get(button)) ...
//   kuv::spec_hooks::run_all(button);  // the renderer, at teardown
#pragma once

#include <kuv/base/panic.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace kuv {

// A native widget's address.
using WidgetKey = std::uintptr_t;

inline WidgetKey widget_key(const void* widget) { return reinterpret_cast<WidgetKey>(widget); }

namespace spec_hooks {

using Hook = std::function<void(WidgetKey)>;

// Appends a hook to the calling thread's release-hook list.
void add(Hook hook);

// Calls every hook of the calling thread with the widget, in the order the
// stores were made, each under the toolkit's guard. Hooks added meanwhile
// wait for the next run. Nothing once the thread's list is gone.
void run_all(const void* widget);

// A toolkit whose widgets can also die outside the renderer's teardown
// learns here of each widget that a store of any thread gains an entry
// for, so it can run the hooks when that widget dies. Set once.
using EntryWatch = void (*)(const void* widget);
void set_entry_watch(EntryWatch watch);
void watch_entry(const void* widget);

} // namespace spec_hooks

template <class V>
class WidgetStore final {
public:
    using ReleaseHandler = std::function<void(V)>;

    // An empty store; its release hook joins the thread's list at once.
    explicit WidgetStore(ReleaseHandler handler = {})
        : m_cell(std::make_shared<Cell>()),
          m_handler(handler ? std::make_shared<const ReleaseHandler>(std::move(handler)) : nullptr) {
        spec_hooks::add([store = *this](WidgetKey widget) { store.release_key(widget); });
    }

    // Stores the value; the value it replaces goes back to the caller.
    std::optional<V> insert(const void* widget, V value) {
        std::optional<V> replaced;
        {
            const Writer writer(*m_cell);
            auto [entry, added] = m_cell->entries.try_emplace(widget_key(widget), std::move(value));
            if (!added) replaced = std::exchange(entry->second, std::move(value));
        }
        if (!replaced) spec_hooks::watch_entry(widget);
        return replaced;
    }

    // Takes the entry out without releasing it.
    std::optional<V> take(const void* widget) { return take_key(widget_key(widget)); }

    // Removes the entry: the release handler gets the value when the store
    // has one, else the caller does.
    std::optional<V> remove(const void* widget) {
        std::optional<V> removed = take(widget);
        if (!removed || !m_handler) return removed;
        (*m_handler)(std::move(*removed));
        return std::nullopt;
    }

    bool contains(const void* widget) const {
        const Reader reader(*m_cell);
        return m_cell->entries.contains(widget_key(widget));
    }

    // A copy of the value, so no borrow is held while the caller works.
    std::optional<V> get(const void* widget) const {
        return get(widget, [](const V& value) { return value; });
    }

    // A copy of the part of the value that `part` picks.
    template <class Part>
    auto get(const void* widget, Part&& part) const -> std::optional<std::decay_t<std::invoke_result_t<Part, const V&>>> {
        const Reader reader(*m_cell);
        const auto found = m_cell->entries.find(widget_key(widget));
        if (found == m_cell->entries.end()) return std::nullopt;
        return std::forward<Part>(part)(std::as_const(found->second));
    }

    // Runs `change` on the entry in place and returns its result (for a
    // change without result: whether there was an entry). The change must
    // not reach this store again, nor tear a widget down.
    template <class Change>
    auto with_mut(const void* widget, Change&& change) {
        using Result = std::invoke_result_t<Change, V&>;
        const Writer writer(*m_cell);
        const auto found = m_cell->entries.find(widget_key(widget));
        if constexpr (std::is_void_v<Result>) {
            if (found == m_cell->entries.end()) return false;
            std::forward<Change>(change)(found->second);
            return true;
        } else {
            if (found == m_cell->entries.end()) return std::optional<Result>();
            return std::optional<Result>(std::forward<Change>(change)(found->second));
        }
    }

    // Visits every entry, in no promised order; the visit must not change
    // this store.
    template <class Visit>
    void for_each(Visit&& visit) const {
        const Reader reader(*m_cell);
        for (const auto& [widget, value] : m_cell->entries) visit(reinterpret_cast<void*>(widget), value);
    }

    // What the store's hook does with a widget being torn down: the entry
    // leaves, then goes to the release handler or is dropped.
    void release(const void* widget) const { release_key(widget_key(widget)); }

private:
    struct Cell {
        // Readers count up; a writer holds -1.
        int borrows = 0;
        std::unordered_map<WidgetKey, V> entries;
    };

    struct Reader {
        explicit Reader(Cell& cell) : cell(cell) {
            if (cell.borrows < 0) throw Panic("already mutably borrowed");
            ++cell.borrows;
        }
        ~Reader() { --cell.borrows; }
        Cell& cell;
    };

    struct Writer {
        explicit Writer(Cell& cell) : cell(cell) {
            if (cell.borrows != 0) throw Panic("already borrowed");
            cell.borrows = -1;
        }
        ~Writer() { cell.borrows = 0; }
        Cell& cell;
    };

    std::optional<V> take_key(WidgetKey widget) const {
        const Writer writer(*m_cell);
        const auto found = m_cell->entries.find(widget);
        if (found == m_cell->entries.end()) return std::nullopt;
        std::optional<V> taken(std::move(found->second));
        m_cell->entries.erase(found);
        return taken;
    }

    void release_key(WidgetKey widget) const {
        std::optional<V> released = take_key(widget);
        if (released && m_handler) (*m_handler)(std::move(*released));
    }

    std::shared_ptr<Cell> m_cell;
    std::shared_ptr<const ReleaseHandler> m_handler;
};

} // namespace kuv
