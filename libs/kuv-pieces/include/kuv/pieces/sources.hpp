// The forms in which a piece takes a property: a fixed value or a shared
// closure read tracked inside an effect and untracked at mount; and the
// two-way binding of an input piece.
#pragma once

#include <kuv/reactive/signal.hpp>
#include <kuv/reactive/tracking.hpp>

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace kuv {

template <class T>
class Reactive {
public:
    Reactive(T fixed) : m_fixed(std::move(fixed)) {}  // NOLINT: a fixed value is the common case
    Reactive(const char* fixed)  // NOLINT: literal texts
        requires std::same_as<T, std::string>
        : m_fixed(fixed) {}
    template <class F>
        requires std::is_invocable_r_v<T, F&>
    Reactive(F compute)  // NOLINT: so is a closure
        : m_compute(std::make_shared<const std::function<T()>>(std::move(compute))) {}

    bool is_reactive() const { return m_compute != nullptr; }
    // Subscribes the current observer to what the closure reads.
    T get() const { return m_compute ? (*m_compute)() : *m_fixed; }
    T get_untracked() const {
        return m_compute ? untracked([&] { return (*m_compute)(); }) : *m_fixed;
    }

private:
    std::optional<T> m_fixed;  // not every value type has a default
    std::shared_ptr<const std::function<T()>> m_compute;
};

using Flag = Reactive<bool>;

// A value both read by a piece and written back by it: a signal, or any
// store with a tracked read, an untracked read and a write.
template <class T>
struct Binding {
    std::function<T()> read;
    std::function<T()> read_untracked;
    std::function<void(T)> write;

    static Binding of(Signal<T> signal) {
        return {[signal] { return signal.get(); }, [signal] { return signal.get_untracked(); },
                [signal](T value) { signal.set(std::move(value)); }};
    }
};

// Whether an optional value is present, as a two-way flag over the binding
// that holds it: writing false clears a present value; writing true, or
// false when there is none, changes nothing (there is no value to make up).
//
//   Binding<bool> open = PresenceBinding(Binding<std::optional<std::string>>::of(selected_id));
class PresenceBinding {
public:
    explicit PresenceBinding(Binding<std::optional<std::string>> inner) : m_inner(std::move(inner)) {}

    bool read() const { return m_inner.read().has_value(); }
    bool read_untracked() const { return m_inner.read_untracked().has_value(); }
    void write(bool present) const {
        if (!present && m_inner.read_untracked()) m_inner.write(std::nullopt);
    }

    operator Binding<bool>() const {  // NOLINT: taken wherever a flag binding is
        return {[self = *this] { return self.read(); }, [self = *this] { return self.read_untracked(); },
                [self = *this](bool present) { self.write(present); }};
    }

private:
    Binding<std::optional<std::string>> m_inner;
};

} // namespace kuv
