/*
 * Hands posted closures to GLib as heap-allocated boxes that travel through a plain data pointer
 * and are run once, then freed, when the default main context dispatches them.
 */
#include "glib_posters.hpp"

#include <kuv/reactive/poster.hpp>

#include <glib.h>

#include <cstdio>
#include <exception>
#include <memory>

namespace kuv::testing {
namespace {

using Boxed = OnceFn<void()>;

// No exception may cross GLib's frame.
void run_boxed(gpointer data) noexcept {
    // Takes ownership first, so the box made by the poster is freed once the closure returns.
    std::unique_ptr<Boxed> work(static_cast<Boxed*>(data));
    try {
        std::move (*work)();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "posted closure failed: %s\n", error.what());
        std::abort();
    }
}

} // namespace

void install_glib_posters() {
    install_main_poster([](Boxed work) { g_idle_add_once(run_boxed, new Boxed(std::move(work))); });
    install_delayed_poster(
        [](std::uint32_t delay_ms, Boxed work) { g_timeout_add_once(delay_ms, run_boxed, new Boxed(std::move(work))); });
}

} // namespace kuv::testing
