#include <ostrel/accounts/accounts.hpp>

#include "accounts/flow_task.hpp"

#include <kuv/core/sleep.hpp>

#include <optional>

namespace ostrel {

namespace {

constexpr std::uint32_t tick_ms = 5000;
// Ticks between the syncs that run without a local edit: about a minute.
constexpr std::uint32_t ticks_per_sync = 12;

class AutoSync final : public kuv::Future {
public:
    explicit AutoSync(Scene scene) : m_scene(std::move(scene)) {}

    kuv::Poll poll(kuv::Context& cx) override {
        if (!detail::scene_alive(m_scene)) return kuv::Poll::Ready;
        if (!m_started) {
            m_started = true;
            start_sync(m_scene);
        }
        for (;;) {
            if (!m_sleep) m_sleep.emplace(tick_ms);
            if (m_sleep->poll(cx) == kuv::Poll::Pending) return kuv::Poll::Pending;
            m_sleep.reset();
            if (!detail::scene_alive(m_scene)) return kuv::Poll::Ready;
            tick();
        }
    }

private:
    void tick() {
        ++m_ticks;
        m_scene.read_date_again();
        m_scene.retry_unsaved_notes();
        // While a sync runs, start_sync does nothing and `sync_wanted` stays set for a later tick.
        if (m_scene.sync_wanted.get_untracked() || m_ticks == ticks_per_sync) start_sync(m_scene);
        if (m_ticks == ticks_per_sync) m_ticks = 0;
    }

    Scene m_scene;
    std::optional<kuv::Sleep> m_sleep;
    std::uint32_t m_ticks = 0;
    bool m_started = false;
};

} // namespace

kuv::TaskId start_auto_sync(Scene scene) { return kuv::task::spawn(std::make_unique<AutoSync>(std::move(scene))); }

} // namespace ostrel
