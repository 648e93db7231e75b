/*
 * Carries posted jobs over GLib's default main context, which the tests pump by hand. Each job
 * moves to the heap and belongs to its source: run_posted runs it, and drop_posted deletes it once
 * the source is destroyed.
 */
#include <kuv/tree/testing/glib_loop.hpp>

#include <kuv/base/once_fn.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/poster.hpp>

#include <glib.h>

#include <chrono>
#include <thread>

namespace kuv::testing {
namespace {

using Boxed = OnceFn<void()>;

gboolean run_posted(gpointer data) {
    try {
        run_or_defer(std::move(*static_cast<Boxed*>(data)));
    } catch (...) {
        // Nothing may cross the C frame; the closure's own failure was contained.
    }
    return G_SOURCE_REMOVE;
}

void drop_posted(gpointer data) { delete static_cast<Boxed*>(data); }

} // namespace

void install_glib_posters() {
    install_main_poster([](Boxed work) {
        g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new Boxed(std::move(work)), drop_posted);
    });
    install_delayed_poster([](std::uint32_t delay_ms, Boxed work) {
        g_timeout_add_full(G_PRIORITY_DEFAULT, delay_ms, run_posted, new Boxed(std::move(work)), drop_posted);
    });
}

bool run_loop_until(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        // Sleeps only when nothing was dispatched, so a busy loop runs at full speed.
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Effects can post jobs and jobs can wake effects, so effects are drained again after each
// dispatching iteration. Timeouts not yet due are not waited for.
void run_pending_jobs() {
    drain_effects();
    while (g_main_context_iteration(nullptr, FALSE)) drain_effects();
}

} // namespace kuv::testing
