// Records kept beside native widgets that GTK cannot hold itself: a map
// from a widget to one value, which forgets the widget's entry by itself
// when the widget is finalised, handing the value to the store's release
// handler. The key is the widget's address only; the store holds no
// reference on the widget. Stores live on the main thread.
//
//   kuv::gtk::WidgetStore<ButtonStyle> styles;
//   styles.insert(button, style);
//   if (const ButtonStyle* shown = styles.find(button)) ...
#pragma once

#include <kuv/process/ffi_guard.hpp>

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kuv::gtk {

template <class V>
class WidgetStore final {
public:
    using Release = std::function<void(V)>;

    explicit WidgetStore(Release release = {}) : m_state(std::make_shared<State>()) {
        m_state->release = std::move(release);
    }

    // Replaces the widget's entry; the replaced value is dropped, not released.
    void insert(GtkWidget* widget, V value) {
        m_state->entries.insert_or_assign(widget, std::move(value));
        if (m_state->watched.insert(widget).second)
            g_object_weak_ref(G_OBJECT(widget), &WidgetStore::widget_gone, new std::weak_ptr<State>(m_state));
    }
    V* find(GtkWidget* widget) {
        auto found = m_state->entries.find(widget);
        return found != m_state->entries.end() ? &found->second : nullptr;
    }
    const V* find(GtkWidget* widget) const {
        auto found = m_state->entries.find(widget);
        return found != m_state->entries.end() ? &found->second : nullptr;
    }
    bool contains(GtkWidget* widget) const { return m_state->entries.contains(widget); }
    // Takes the entry out without releasing it.
    std::optional<V> remove(GtkWidget* widget) {
        auto found = m_state->entries.find(widget);
        if (found == m_state->entries.end()) return std::nullopt;
        V value = std::move(found->second);
        m_state->entries.erase(found);
        return value;
    }
    std::size_t size() const { return m_state->entries.size(); }
    // The widgets that have an entry now, in no particular order.
    std::vector<GtkWidget*> widgets() const {
        std::vector<GtkWidget*> present;
        for (const auto& entry : m_state->entries) present.push_back(entry.first);
        return present;
    }

private:
    struct State {
        std::unordered_map<GtkWidget*, V> entries;
        std::unordered_set<GtkWidget*> watched;
        Release release;
    };

    static void widget_gone(gpointer data, GObject* gone) noexcept {
        auto* store = static_cast<std::weak_ptr<State>*>(data);
        process::ffi_guard([&] {
            const auto state = store->lock();
            if (!state) return;
            auto* widget = reinterpret_cast<GtkWidget*>(gone);
            state->watched.erase(widget);
            auto found = state->entries.find(widget);
            if (found == state->entries.end()) return;
            V value = std::move(found->second);
            state->entries.erase(found);
            if (state->release) state->release(std::move(value));
        });
        delete store;
    }

    std::shared_ptr<State> m_state;
};

} // namespace kuv::gtk
