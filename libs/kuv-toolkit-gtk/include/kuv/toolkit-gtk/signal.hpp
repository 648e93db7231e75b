// Connecting C++ handlers to GObject signals so that no failure unwinds into
// GTK: every handler body runs under the FFI guard, and the answer GTK gets
// after a contained failure is the neutral value given at connection.
//
// The signature names the C types of the signal's handler without the
// trailing user-data pointer. The callable is owned by the connection and
// released when the connection goes (its destroy notification).
//
//   kuv::gtk::connect<gboolean(GtkWindow*)>(window, "close-request", FALSE,
//       [](GtkWindow* window) -> gboolean { return ask_before_closing(window); });
//   kuv::gtk::connect<void(GObject*, GParamSpec*)>(window, "notify::maximized",
//       [](GObject*, GParamSpec*) { report_window_state(); });
#pragma once

#include <kuv/process/ffi_guard.hpp>

#include <glib-object.h>

#include <functional>
#include <type_traits>
#include <utility>

namespace kuv::gtk {
namespace detail {

template <class Signature>
struct GuardedHandler;

template <class R, class... Args>
struct GuardedHandler<R(Args...)> {
    std::function<R(Args...)> body;
    R neutral;

    static R invoke(Args... args, gpointer data) noexcept {
        auto* self = static_cast<GuardedHandler*>(data);
        return process::ffi_guard(self->neutral, [&] { return self->body(args...); });
    }
    static void destroy(gpointer data, GClosure*) noexcept { delete static_cast<GuardedHandler*>(data); }
};

template <class... Args>
struct GuardedHandler<void(Args...)> {
    std::function<void(Args...)> body;

    static void invoke(Args... args, gpointer data) noexcept {
        auto* self = static_cast<GuardedHandler*>(data);
        process::ffi_guard([&] { self->body(args...); });
    }
    static void destroy(gpointer data, GClosure*) noexcept { delete static_cast<GuardedHandler*>(data); }
};

template <class Signature>
struct SignatureResult;
template <class R, class... Args>
struct SignatureResult<R(Args...)> {
    using type = R;
};
template <class Signature>
inline constexpr bool returns_void = std::is_void_v<typename SignatureResult<Signature>::type>;

template <class Handler>
gulong connect_handler(gpointer instance, const char* signal, Handler* handler, GConnectFlags flags) {
    return g_signal_connect_data(instance, signal, reinterpret_cast<GCallback>(&Handler::invoke), handler,
                                 &Handler::destroy, flags);
}

} // namespace detail

// A handler with a result; `neutral` is what GTK receives after a failure.
template <class Signature, class R, class F>
    requires(!detail::returns_void<Signature>)
gulong connect(gpointer instance, const char* signal, R neutral, F&& body, GConnectFlags flags = GConnectFlags{}) {
    using Handler = detail::GuardedHandler<Signature>;
    return detail::connect_handler(instance, signal, new Handler{std::forward<F>(body), static_cast<typename detail::SignatureResult<Signature>::type>(neutral)}, flags);
}

// A handler without a result.
template <class Signature, class F>
    requires detail::returns_void<Signature>
gulong connect(gpointer instance, const char* signal, F&& body, GConnectFlags flags = GConnectFlags{}) {
    using Handler = detail::GuardedHandler<Signature>;
    return detail::connect_handler(instance, signal, new Handler{std::forward<F>(body)}, flags);
}

} // namespace kuv::gtk
