#include "mount.hpp"

#include <kuv/base/env.hpp>
#include <kuv/base/log.hpp>
#include <kuv/automation/autodrive.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/nav/incoming.hpp>
#include <kuv/core/lifecycle.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/nav/nav_store.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/reactive/poster.hpp>
#include <kuv/reactive/timer.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>

namespace kuv::startup {
namespace {

constexpr std::uint32_t kAutodriveDelayMs = 800;

// The framework dispatches node events through the installed tree. Until the
// native tree is mounted only the application's lifecycle phases, which the
// framework handles itself, have a receiver.
bool has_receiver(const Event& event) { return tree_installed() || event.is(EventKind::Lifecycle); }

void route_launch_link() {
    if (const auto link = launch_deep_link()) {
        if (!nav::apply_route(*link)) log::warn("kuv_core", "launch deep link {} did not match a route", *link);
    }
    // A link consumed at launch is not navigated to again.
    (void)pending_link::take();
}

} // namespace

void mount(const gtk::MountRequest&) {
    gtk::set_event_sink([](std::uint64_t node_key, Event event) {
        if (!has_receiver(event)) return;
        event_sink(node_key == no_target ? std::nullopt : std::optional(NodeId::unpack(node_key)), std::move(event));
    });

    documents::post(documents::command_line_documents());
    post_to_main([] { documents::drain(); });
    if (const auto url = env::get_text("KUV_OPEN_URL")) urls::post_url(*url);
    post_to_main([] { urls::drain_urls(); });
    nav::install_url_hook();
    lifecycle(LifecyclePhase::DidLaunch);
    post_to_main([] { route_launch_link(); });
    if (auto steps = env::get_text("KUV_AUTODRIVE"))
        run_after(kAutodriveDelayMs, [steps = std::move(*steps)] { autodrive::run(steps); });
}

} // namespace kuv::startup
