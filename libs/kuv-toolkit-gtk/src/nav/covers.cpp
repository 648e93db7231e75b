/*
 * Shows, resizes, dismisses and hides covers, widgets laid over the window's content.
 * `create_cover` makes a hidden widget and records its traits; both `update_cover` overloads then
 * end in `present`, which shows, shields or hides it. The thread's `shown_covers` list joins the
 * parts: the last entry is the top cover, and each entry holds a reference, the node, the form and
 * the focus to give back. Placing, dismissing and the Escape handler work from that list.
 * Delivered events can change it, so it must not stay borrowed while one is sent.
 */
#include "covers.hpp"

#include "cover_focus.hpp"
#include "../lib/per_thread.hpp"
#include "../lib/pixel_sizes.hpp"
#include "../lib/toolkit_state.hpp"
#include "../theme/surface_css.hpp"

#include <kuv/base/overloaded.hpp>
#include <kuv/core/event.hpp>
#include <kuv/spec/cover_props.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <algorithm>
#include <vector>

namespace kuv::gtk::nav {
namespace {

std::optional<std::uint64_t> cover_node(GtkWidget* cover) { return detail::toolkit_state().cover_nodes.get(cover); }

// How the cover lies over the window when it is shown with or without the
// fallback mark.
CoverForm form_to_show(GtkWidget* cover, bool fallback) {
    return shown_form(CoverProps{.sheet_requested = detail::toolkit_state().half_covers.contains(cover)}, fallback);
}

// The form affects only the vertical band; the width is the full one given. The move needs a
// GtkFixed parent, but the size request and the event happen without one. The event comes last
// because its handler may show or hide covers.
void place_cover(GtkWidget* cover, std::uint64_t node_key, CoverForm form, double width, double height) {
    const CoverBand band = cover_band(form, height);
    if (GtkWidget* parent = gtk_widget_get_parent(cover); parent != nullptr && GTK_IS_FIXED(parent))
        gtk_fixed_move(GTK_FIXED(parent), cover, 0, band.y);
    gtk_widget_set_size_request(cover, detail::clamp_to_int(width), detail::clamp_to_int(band.height));
    deliver_event(node_key, ev::Resized{width, band.height});
}

// The cover leaves the list. Its reference goes after the list is
// changed, so the last one is never let go in the middle of it.
std::vector<ShownCover> unlist(GtkWidget* cover) {
    // Hands out the entry with its held focus, so `release_focus` can give it back and
    // `show_cover` can carry it over. Empty when the cover was not listed.
    std::vector<ShownCover> released;
    std::erase_if(*detail::toolkit_state().shown_covers.borrow(), [&](ShownCover& shown) {
        if (shown.cover.get() != cover) return false;
        released.push_back(std::move(shown));
        return true;
    });
    return released;
}

void release_focus(GtkWidget* cover) {
    // The focus goes back after `unlist` has returned, when the list is no longer being changed. A
    // cover that is not listed has nothing to give back.
    for (const ShownCover& released : unlist(cover)) give_back_focus(released.focus);
}

bool is_shown(GtkWidget* cover) {
    const auto shown = detail::toolkit_state().shown_covers.borrow();
    return std::ranges::any_of(*shown, [cover](const ShownCover& listed) { return listed.cover.get() == cover; });
}

// Without a backdrop of its own a cover is as opaque as the window.
void show_backdrop(GtkWidget* cover, const std::optional<Color>& backdrop) {
    ContainerProps look;
    if (backdrop) look.fill = *backdrop;
    else look.surface = surface_kind::window_background;
    theme::apply_surface_css(cover, look);
}

// Under the input shield the content is seen but takes no input.
void shield(GtkWidget* cover, bool on) { gtk_widget_set_sensitive(cover, on ? FALSE : TRUE); }

// A cover shown again goes on top of the others, listed once.
void show_cover(GtkWidget* cover, std::uint64_t node_key, CoverForm form, GtkWidget* root) {
    // A null `root` leaves the cover under its present parent.
    if (root != nullptr && gtk_widget_get_parent(cover) != root) {
        // Leaving the old parent drops that parent's reference, which may be the last; this one
        // keeps the cover alive until the root takes it.
        const auto keep = GObjectPtr<GtkWidget>::share(cover);
        if (GtkWidget* parent = gtk_widget_get_parent(cover); parent != nullptr && GTK_IS_FIXED(parent))
            gtk_fixed_remove(GTK_FIXED(parent), cover);
        else if (parent != nullptr) gtk_widget_unparent(cover);
        gtk_fixed_put(GTK_FIXED(root), cover, 0, 0);
    }
    GtkWidget* container = gtk_widget_get_parent(cover);
    // Both sizes are 0 without a parent or before its first allocation; `place_covers` sets them
    // anew when it is called.
    const double width = container ? gtk_widget_get_width(container) : 0;
    const double height = container ? gtk_widget_get_height(container) : 0;
    // Comes before `take_focus`, since GTK does not move the focus into a hidden widget.
    gtk_widget_set_visible(cover, TRUE);
    std::vector<ShownCover> again = unlist(cover);
    // A cover shown again keeps its first focus record. Taking the focus anew could note a widget
    // inside the cover as the previous one, and would miss the siblings already barred, which
    // would then stay barred after the hide.
    HeldFocus focus = again.empty() ? take_focus(cover) : std::move(again.front().focus);
    // Listed before it is placed: the `Resized` event may lead to a hide, which has to find the
    // entry to give the focus back.
    detail::toolkit_state().shown_covers.borrow()->push_back(
        {GObjectPtr<GtkWidget>::share(cover), node_key, form, std::move(focus)});
    place_cover(cover, node_key, form, width, height);
}

// Covers end their dismissal at once: the node hears of it with each hide.
void hide_cover(GtkWidget* cover, std::uint64_t node_key) {
    gtk_widget_set_visible(cover, FALSE);
    if (GtkWidget* parent = gtk_widget_get_parent(cover); parent != nullptr && GTK_IS_FIXED(parent))
        gtk_fixed_remove(GTK_FIXED(parent), cover);
    // The list's reference has kept the cover alive through its removal from the parent. This call
    // may drop the last one, so only the node key is used afterwards.
    release_focus(cover);
    deliver_event(node_key, ev::CoverDismissed{});
}

// The form is the one a show gives the cover.
void present(GtkWidget* cover, std::uint64_t node_key, CoverForm form, GtkWidget* root, const CoverUpdate& update) {
    std::visit(Overloaded{
                   [&](const cover_update::Show& show) {
                       // Backdrop and shield are set while a new cover is still hidden, so it
                       // first appears with both in place.
                       show_backdrop(cover, show.backdrop);
                       shield(cover, show.shield);
                       show_cover(cover, node_key, form, root);
                   },
                   [&](const cover_update::Shield& shielded) { shield(cover, shielded.on); },
                   [&](const cover_update::Hide&) { hide_cover(cover, node_key); },
               },
               update);
}

} // namespace

GtkWidget* create_cover(const AnyValue& props, std::uint64_t node_key) {
    GtkWidget* cover = gtk_fixed_new();
    gtk_widget_set_visible(cover, FALSE);
    gtk_widget_add_css_class(cover, "kuv-cover");
    const auto* given = props.get<CoverProps>();
    const CoverProps chosen = given ? *given : CoverProps{};
    auto& state = detail::toolkit_state();
    state.cover_nodes.insert(cover, node_key);
    // The props are not kept, so these two tables carry what is needed later: `form_to_show` reads
    // the first, `dismiss_top_cover` the second.
    if (chosen.sheet_requested) state.half_covers.insert(cover, {});
    if (chosen.dismissable) state.dismissable_covers.insert(cover, {});
    return cover;
}

void update_cover(GtkWidget* cover, GtkWidget* root, const CoverPresentation& presentation) {
    const auto node_key = cover_node(cover);
    if (!node_key) return;
    // The fallback mark says the sheet asked for is one GTK does not have.
    const CoverForm form = form_to_show(cover, presentation.fallback);
    if (presentation.shown) present(cover, *node_key, form, root, cover_update::Show{});
    else present(cover, *node_key, form, root, cover_update::Hide{});
}

void update_cover(GtkWidget* cover, GtkWidget* root, const CoverUpdate& update) {
    // A `CoverUpdate` brings no fallback mark here, so the form is worked out without one.
    if (const auto node_key = cover_node(cover)) present(cover, *node_key, form_to_show(cover, false), root, update);
}

// Only the top cover counts: if it is not dismissable, the result is false even with a dismissable
// one beneath. This just sends the request; the cover stays listed until a hide arrives.
bool dismiss_top_cover() {
    auto& state = detail::toolkit_state();
    std::uint64_t node_key = 0;
    {
        // The inner block ends the borrow before the event goes out, as its handler may hide the
        // cover and change the list.
        const auto shown = state.shown_covers.borrow();
        if (shown->empty() || !state.dismissable_covers.contains(shown->back().cover.get())) return false;
        node_key = shown->back().node_key;
    }
    deliver_event(node_key, ev::DismissRequested{ev::DismissReason::BackRequest});
    return true;
}

void place_covers(double width, double height) {
    // Copied: delivering an event may show or hide covers.
    struct Listed {
        // An own reference keeps the cover alive until its turn, even if an event sent for an
        // earlier one unlists it.
        GObjectPtr<GtkWidget> cover;
        std::uint64_t node_key;
        CoverForm form;
    };
    std::vector<Listed> listed;
    for (const ShownCover& shown : *detail::toolkit_state().shown_covers.borrow())
        listed.push_back({GObjectPtr<GtkWidget>::share(shown.cover.get()), shown.node_key, shown.form});
    for (const Listed& cover : listed) place_cover(cover.cover.get(), cover.node_key, cover.form, width, height);
}

void forget_cover(GtkWidget* cover) {
    // Widgets may be torn down after the thread dropped its state, which `release_focus` reads.
    // Unlike a hide, forgetting sends no `CoverDismissed`.
    if (detail::per_thread_if_alive<detail::ToolkitState>() == nullptr) return;
    release_focus(cover);
}

std::size_t shown_cover_count() { return detail::toolkit_state().shown_covers.borrow()->size(); }

bool lies_over_window(GtkWidget* widget) { return is_shown(widget); }

void dismiss_covers_on_escape(GtkWindow* window) {
    GtkEventController* keys = gtk_event_controller_key_new();
    // In the capture phase the window sees Escape before the focused widget does.
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    gtk_event_controller_set_name(keys, "kuv-cover-escape");
    connect<gboolean(GtkEventControllerKey*, guint, guint, GdkModifierType)>(
        keys, "key-pressed", FALSE, [](GtkEventControllerKey*, guint key, guint, GdkModifierType) -> gboolean {
            // The key is consumed only when a dismissal was requested; otherwise Escape goes on to
            // the focused widget.
            return key == GDK_KEY_Escape && dismiss_top_cover() ? TRUE : FALSE;
        });
    // The window takes ownership of the controller, so it is not released here.
    gtk_widget_add_controller(GTK_WIDGET(window), keys);
}

} // namespace kuv::gtk::nav
