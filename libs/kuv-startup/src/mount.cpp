/*
 * Turns the window's empty content host into the running application. mount builds the native
 * tree, connects events to the root node, mounts the root view under an owner of its own and lays
 * it out. Documents, URLs and the launch link are only queued during this step; they are delivered
 * from the main loop in the order they were posted, when the view and its handlers exist.
 */
#include "mount.hpp"
#include "root_handler.hpp"
#include "route_tracker.hpp"

#include <kuv/ambient/ambient.hpp>
#include <kuv/ambient/appearance.hpp>
#include <kuv/automation/autodrive.hpp>
#include <kuv/base/env.hpp>
#include <kuv/base/log.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/core/lifecycle.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/nav/incoming.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/nav/nav_store.hpp>
#include <kuv/nav/shortcuts.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/poster.hpp>
#include <kuv/reactive/timer.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/frame_ticks.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/tree/install.hpp>
#include <kuv/window/status.hpp>
#include <kuv/window/windows.hpp>

namespace kuv::startup {
namespace {

constexpr std::uint32_t kAutodriveDelayMs = 800;

// A link that matches no route is only logged. Tracking starts last, so the first route reported
// is the one the link led to.
void route_launch_link() {
    if (const auto link = launch_deep_link()) {
        if (!nav::apply_route(*link)) log::warn("kuv_core", "launch deep link {} did not match a route", *link);
    }
    // A link consumed at launch is not navigated to again.
    (void)pending_link::take();
    track_current_route();
}

// The main window's content reports its size to no node: it is the root's.
void install_event_sink(NodeId root) {
    // Events without a target are passed on without a node, except for the content's size, which
    // goes to the root.
    gtk::set_event_sink([root](std::uint64_t node_key, Event event) {
        std::optional<NodeId> target;
        if (node_key != no_target) target = NodeId::unpack(node_key);
        else if (event.is(EventKind::ContentResized)) target = root;
        event_sink(target, std::move(event));
    });
}

// Without a configuration, a root_view function or a view from it, the window stays empty and
// start-up goes on.
void mount_root_view(const AppConfig* config, NodeId root, Owner owner) {
    if (config == nullptr || !config->root_view) return;
    AnyPieceBox view = config->root_view();
    // Mounting consumes the view. Running it under the window's owner ties the reactive state it
    // creates to that window.
    if (view) with_owner(owner, [&] { (void)std::move(*view).mount(root); });
}

NodeId install_native_tree(const gtk::MountRequest& request) {
    auto native = std::make_unique<gtk::NativeTree>(gtk::build_renderer_registry());
    const NodeId root = native->mount_root(request.content_host, request.width, request.content_height);
    // The root is mounted first, because this call gives the native tree away.
    install_tree(std::move(native));
    return root;
}

} // namespace

void mount(const gtk::MountRequest& request) {
    const NodeId root = install_native_tree(request);
    gtk::install_frame_scheduler();
    install_event_sink(root);
    refresh_reduce_motion();
    // Set before the root view is mounted, so the view is built with the size class of the actual
    // window.
    ambient::update_size_class(root, ambient::size_class_for(root, request.width, request.content_height));
    check_lifecycle_handlers();
    attach_root_handler(root);
    const Owner window_owner = with_owner(root_owner(), [] { return create_owner(); });
    windows::register_main_window(root, window_owner);
    mount_root_view(request.config, root, window_owner);
    tree::relayout();
    // The first layout is forced above; from here on each turn lays out only if something needs
    // it.
    add_turn_hook([] { tree::layout_if_needed(); });
    // What the application set up before launch reaches the desktop.
    shortcuts::install_launcher_menu();
    status::refresh();

    documents::post(documents::command_line_documents());
    post_to_main([] { documents::drain(); });
    if (const auto url = env::get_text("KUV_OPEN_URL")) urls::post_url(*url);
    // The closure runs after mount has returned, so the URL hook installed below is already in
    // place when the queue is drained.
    post_to_main([] { urls::drain_urls(); });
    nav::install_url_hook();
    lifecycle(LifecyclePhase::DidLaunch);
    // Posted after the URL drain, because a URL that no handler claims there becomes the launch
    // link read here.
    post_to_main([] { route_launch_link(); });
    if (auto steps = env::get_text("KUV_AUTODRIVE"))
        run_after(kAutodriveDelayMs, [steps = std::move(*steps)] { autodrive::run(steps); });
}

} // namespace kuv::startup
