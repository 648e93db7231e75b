/*
 * Keeps, per thread, what typed preferences share: a replacement store, the signals already
 * created and the names whose latest noted write failed. Reads, writes and resets pass through a
 * short-lived ActiveStore, which picks the installed store or else FileStore. A reset reports its
 * own outcome to note_write_result, while write only returns the store's answer and leaves the
 * reporting to its caller. Because the state is thread-local, a store installed on one thread
 * changes nothing on another.
 */
#include <kuv/part-preferences/file_store.hpp>
#include <kuv/part-preferences/typed.hpp>

#include <kuv/base/env.hpp>
#include <kuv/base/log.hpp>

#include <algorithm>
#include <unordered_map>

namespace kuv::preferences {
namespace {

// The type is compared on lookup, so a name asked for with another type does not get this key.
struct CacheEntry {
    std::type_index type;
    ReactiveKey key;
    CreationSite site;
};

struct PreferencesState {
    std::optional<Signal<std::vector<std::string>>> refused;
    // Empty: the preferences file.
    std::shared_ptr<PreferenceStore> installed;
    std::unordered_map<std::string, CacheEntry> signals;
};

PreferencesState& thread_state() {
    thread_local PreferencesState state;
    return state;
}

// The store of this thread's preferences at the time it is taken. It holds
// its own reference, so a store that installs another while it is called
// stays alive.
class ActiveStore {
public:
    ActiveStore() : m_installed(thread_state().installed) {}

    std::optional<std::string> get(std::string_view key) const {
        return m_installed ? m_installed->get(key) : FileStore::get(key);
    }
    bool set(std::string_view key, std::string_view value) const {
        return m_installed ? m_installed->set(key, value) : FileStore::set(key, value);
    }
    // Drops FileStore's answer, because the store interface gives none here; reset reads the key
    // back instead.
    void remove(std::string_view key) const {
        if (m_installed) {
            m_installed->remove(key);
        } else {
            (void)FileStore::remove(key);
        }
    }

private:
    std::shared_ptr<PreferenceStore> m_installed;  // empty: the preferences file
};

} // namespace

void install_store(std::shared_ptr<PreferenceStore> store) { thread_state().installed = std::move(store); }

void uninstall_store() { thread_state().installed.reset(); }

std::string PreferenceValue<ColorScheme>::to_text(ColorScheme scheme) {
    switch (scheme) {
    case ColorScheme::Light: return "light";
    case ColorScheme::Dark: return "dark";
    case ColorScheme::FollowSystem: return "system";
    }
    // Reached only by a value outside the three enumerators.
    return "system";
}

std::optional<ColorScheme> PreferenceValue<ColorScheme>::parse(std::string_view text) {
    if (text == "light") return ColorScheme::Light;
    if (text == "dark") return ColorScheme::Dark;
    if (text == "system") return ColorScheme::FollowSystem;
    return std::nullopt;
}

bool write(std::string_view name, std::string_view text) { return ActiveStore().set(name, text); }

void reset(std::string_view name) {
    // One ActiveStore serves both the removal and the read-back, so both reach the same store even
    // if remove installs another.
    const ActiveStore store;
    store.remove(name);
    note_write_result(name, !store.get(name).has_value());
}

Signal<std::vector<std::string>> refused_writes() {
    auto& refused = thread_state().refused;
    // A detached owner keeps the list from belonging to whichever scope asks first.
    if (!refused) refused = create_signal(create_detached_owner(), std::vector<std::string>{});
    return *refused;
}

void note_write_result(std::string_view name, bool ok) {
    auto refused = refused_writes();
    // Read untracked, so an effect that reports a write does not subscribe to the list it may then
    // change.
    bool listed = refused.with_untracked([&](const std::vector<std::string>& keys) {
        return std::find(keys.begin(), keys.end(), name) != keys.end();
    });
    if (!ok) {
        kuv::log::warn("kuv_part_preferences::typed",
                       "kuv-part-preferences: the store refused to write `{}`; the value will not survive a relaunch",
                       name);
        if (!listed)
            refused.update([&](std::vector<std::string>& keys) {
                keys.emplace_back(name);
                std::sort(keys.begin(), keys.end());
            });
    } else if (listed) {
        // Updates only when the name is listed, so ordinary successful writes do not notify the
        // list's readers.
        refused.update([&](std::vector<std::string>& keys) { std::erase(keys, name); });
    }
}

namespace detail {

std::optional<std::string> initial_text(std::string_view name, const char* override_variable) {
    if (override_variable) {
        auto value = env::get(override_variable);
        // A non-empty override hides the stored text; an empty variable counts as unset.
        if (value && !value->empty()) return std::nullopt;
    }
    return ActiveStore().get(name);
}

std::optional<ReactiveKey> cached_signal(std::string_view name, std::type_index type, CreationSite& site) {
    auto& signals = thread_state().signals;
    auto found = signals.find(std::string(name));
    // A type mismatch counts as a miss and leaves `site` untouched.
    if (found == signals.end() || found->second.type != type) return std::nullopt;
    site = found->second.site;
    return found->second.key;
}

void cache_signal(std::string_view name, std::type_index type, ReactiveKey key, const CreationSite& site) {
    // Replaces an entry cached under the same name with another type.
    thread_state().signals.insert_or_assign(std::string(name), CacheEntry{type, key, site});
}

} // namespace detail
} // namespace kuv::preferences
