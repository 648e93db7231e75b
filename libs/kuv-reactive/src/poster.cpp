// The two process-wide poster slots: written once, read from any thread
// without a lock. An installed poster is never freed, so a worker posting
// during process exit never reaches a destroyed one.
#include <kuv/base/panic.hpp>
#include <kuv/reactive/poster.hpp>

#include <atomic>

namespace kuv {
namespace {

template <class Poster>
class PosterSlot {
public:
    void install(Poster poster) {
        auto* offered = new Poster(std::move(poster));
        Poster* expected = nullptr;
        if (!m_poster.compare_exchange_strong(expected, offered, std::memory_order_acq_rel)) delete offered;
    }
    const Poster* get() const noexcept { return m_poster.load(std::memory_order_acquire); }

private:
    std::atomic<Poster*> m_poster{nullptr};
};

PosterSlot<MainPoster> g_main_poster;
PosterSlot<DelayedPoster> g_delayed_poster;

} // namespace

void install_main_poster(MainPoster poster) { g_main_poster.install(std::move(poster)); }
void install_delayed_poster(DelayedPoster poster) { g_delayed_poster.install(std::move(poster)); }

bool main_poster_installed() { return g_main_poster.get() != nullptr; }
bool delayed_poster_installed() { return g_delayed_poster.get() != nullptr; }

void post_to_main(OnceFn<void()> work) {
    const MainPoster* poster = g_main_poster.get();
    if (!poster) throw Panic("kuv-reactive: no main poster installed (backend not started)");
    (*poster)(std::move(work));
}

void post_after(std::uint32_t delay_ms, OnceFn<void()> work) {
    const DelayedPoster* poster = g_delayed_poster.get();
    if (!poster) throw Panic("kuv-reactive: no delayed poster installed (backend not started)");
    (*poster)(delay_ms, std::move(work));
}

} // namespace kuv
