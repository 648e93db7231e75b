// Typed preferences: a preference is a constant record (its key in the
// store, a default and optionally an environment variable that overrides
// it). Asking for its signal reads the store once per thread; every later
// change of the signal is written back. A value equal to the default is never
// stored: its key is removed instead.
//
//   constexpr kuv::preferences::Preference<ColorScheme> appearance{
//       "kuv.appearance", [] { return ColorScheme::FollowSystem; }, "KUV_THEME"};
//   auto scheme = appearance.signal();        // Signal<ColorScheme>
//   appearance.set(ColorScheme::Dark);        // stored as "kuv.appearance=dark"
//
// Writes the store refuses are logged and listed in refused_writes().
//
// The reactive runtime notifies on every write, so a preference sets its
// signal only when the value differs, and the write-back skips a value equal to
// the last one written: one change, one store operation.
//
// The store underneath is the preferences file unless the program installs
// another for the thread (`install_store`), for instance one kept in memory.
// A signal keeps the value it read, so install the store before the first
// preference is asked for.
#pragma once

#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/spec/color_scheme.hpp>

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace kuv::preferences {

// How a preference's value is written to and read from the store.
template <class T>
struct PreferenceValue;

template <>
struct PreferenceValue<ColorScheme> {
    static std::string to_text(ColorScheme scheme);
    // Exactly "light", "dark" or "system".
    static std::optional<ColorScheme> parse(std::string_view text);
};

template <>
struct PreferenceValue<std::string> {
    static std::string to_text(const std::string& text) { return text; }
    static std::optional<std::string> parse(std::string_view text) { return std::string(text); }
};

// A store of preference texts that replaces the preferences file for the
// typed preferences of one thread.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;
    virtual std::optional<std::string> get(std::string_view key) = 0;
    // True when the value was stored.
    virtual bool set(std::string_view key, std::string_view value) = 0;
    // Whether the key is gone is checked with `get` afterwards.
    virtual void remove(std::string_view key) = 0;
};

// Routes this thread's preference reads and writes to `store`.
void install_store(std::shared_ptr<PreferenceStore> store);
// Routes them to the preferences file again.
void uninstall_store();

// Stores the text under the key; the store's answer.
bool write(std::string_view name, std::string_view text);
// Removes the key so the default applies, and notes whether it is gone.
void reset(std::string_view name);
// Keeps the refused-keys list: a refusal is logged and listed once, a later
// success takes the key off the list.
void note_write_result(std::string_view name, bool ok);
// Keys whose last write or reset was refused, in ascending byte order.
Signal<std::vector<std::string>> refused_writes();

namespace detail {
// The stored text; none when the override variable is set to a non-empty
// value (the store is then not read).
std::optional<std::string> initial_text(std::string_view name, const char* override_variable);
// The thread's cached signal of that name and value type.
std::optional<ReactiveKey> cached_signal(std::string_view name, std::type_index type, CreationSite& site);
void cache_signal(std::string_view name, std::type_index type, ReactiveKey key, const CreationSite& site);
} // namespace detail

template <class T>
    requires std::equality_comparable<T>
struct Preference {
    std::string_view name;
    T (*default_value)();
    const char* override_variable = nullptr;

    // The same signal for every call on the thread.
    Signal<T> signal(CreationSite site = {}) const {
        if (auto key = detail::cached_signal(name, typeid(T), site)) return Signal<T>::from_key(*key, site);
        std::optional<T> parsed;
        if (auto stored = detail::initial_text(name, override_variable)) parsed = PreferenceValue<T>::parse(*stored);
        auto created = create_signal(root_owner(), parsed ? std::move(*parsed) : default_value(), site);
        detail::cache_signal(name, typeid(T), created.key(), site);
        with_owner(root_owner(), [&] { create_effect(write_back(created)); });
        return created;
    }

    // Changes the signal; the write-back stores the change.
    void set(T value) const { signal().set_if_changed(std::move(value)); }

    // Calls `callback` untracked with each later value of the signal, not
    // with the value it has now. The effect belongs to the current owner.
    Effect on_change(std::function<void(const T&)> callback) const {
        auto source = signal();
        auto previous = std::make_shared<std::optional<T>>();
        return create_effect([source, previous, callback = std::move(callback)] {
            T value = source.get();
            bool changed = previous->has_value() && !(**previous == value);
            *previous = value;
            if (changed) untracked([&] { callback(value); });
        });
    }

private:
    // Runs once at creation (writing nothing) and again on each change.
    EffectBody write_back(Signal<T> source) const {
        auto previous = std::make_shared<std::optional<T>>();
        return [source, previous, name = name, default_value = default_value] {
            T value = source.get();
            bool changed = previous->has_value() && !(**previous == value);
            *previous = value;
            if (!changed) return;
            untracked([&] {
                if (value == default_value()) {
                    reset(name);
                } else {
                    note_write_result(name, write(name, PreferenceValue<T>::to_text(value)));
                }
            });
        };
    }
};

} // namespace kuv::preferences
