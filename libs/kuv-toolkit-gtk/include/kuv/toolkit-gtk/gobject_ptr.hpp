// Owning and weak handles to GObject instances.
//
// `GObjectPtr<T>` owns one strong reference: move-only, empty by default and
// after a move, `get()` lends the raw pointer so every GTK call stays
// available. `adopt` takes over a reference the caller already owns (sinking
// a floating one), `share` adds a reference of its own.
//
//   auto label = kuv::gtk::GObjectPtr<GtkWidget>::adopt(gtk_label_new("Hi"));
//   kuv::gtk::WeakRef<GtkWindow> window(some_window);
//   if (auto alive = window.get()) gtk_window_present(alive.get());
#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace kuv::gtk {

template <class T>
class GObjectPtr final {
public:
    GObjectPtr() = default;
    GObjectPtr(GObjectPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr&& other) noexcept {
        if (this != &other) reset(std::exchange(other.m_object, nullptr));
        return *this;
    }
    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;
    ~GObjectPtr() { reset(); }

    // Takes over the caller's reference; a floating reference becomes a normal one.
    [[nodiscard]] static GObjectPtr adopt(T* object) {
        if (object != nullptr && g_object_is_floating(object)) g_object_ref_sink(object);
        return GObjectPtr(object);
    }
    // Adds a reference of its own.
    [[nodiscard]] static GObjectPtr share(T* object) {
        if (object != nullptr) g_object_ref_sink(object);
        return GObjectPtr(object);
    }

    T* get() const noexcept { return m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }

    // Hands the reference to the caller.
    [[nodiscard]] T* release() noexcept { return std::exchange(m_object, nullptr); }

    void reset(T* object = nullptr) noexcept {
        if (auto* old = std::exchange(m_object, object)) g_object_unref(old);
    }

private:
    explicit GObjectPtr(T* object) : m_object(object) {}
    T* m_object = nullptr;
};

// A reference that does not keep the object alive and reads as empty once it
// is gone. Thread-safe as GWeakRef is.
template <class T>
class WeakRef final {
public:
    WeakRef() = default;
    explicit WeakRef(T* object) : m_ref(new GWeakRef) { g_weak_ref_init(m_ref.get(), object); }
    WeakRef(const WeakRef& other) : WeakRef(other.get().get()) {}
    WeakRef& operator=(const WeakRef& other) {
        if (this != &other) *this = WeakRef(other.get().get());
        return *this;
    }
    WeakRef(WeakRef&&) noexcept = default;
    WeakRef& operator=(WeakRef&&) noexcept = default;

    // A strong reference while the object lives, else empty.
    GObjectPtr<T> get() const {
        if (!m_ref) return {};
        return GObjectPtr<T>::adopt(static_cast<T*>(g_weak_ref_get(m_ref.get())));
    }
    bool is(const T* object) const {
        auto alive = get();
        return alive && alive.get() == object;
    }

private:
    struct Clear {
        void operator()(GWeakRef* ref) const noexcept {
            g_weak_ref_clear(ref);
            delete ref;
        }
    };
    std::unique_ptr<GWeakRef, Clear> m_ref;
};

} // namespace kuv::gtk
