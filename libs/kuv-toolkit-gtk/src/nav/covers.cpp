#include "covers.hpp"

#include "cover_focus.hpp"
#include "../lib/per_thread.hpp"
#include "../lib/pixel_sizes.hpp"
#include "../theme/surface_css.hpp"

#include <kuv/base/overloaded.hpp>
#include <kuv/core/event.hpp>
#include <kuv/spec/cover_props.hpp>
#include <kuv/spec/widget_store.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <algorithm>
#include <vector>

namespace kuv::gtk::nav {
namespace {

struct CoverRecord {
    std::uint64_t node_key = 0;
    CoverProps props;
    // How it lies over the window since it was last shown.
    CoverForm form = CoverForm::Whole;
};

struct ShownCover {
    GObjectPtr<GtkWidget> cover;
    std::uint64_t node_key = 0;
    HeldFocus focus;
};

struct CoverState {
    WidgetStore<CoverRecord> covers;
    // In showing order; each holds its cover alive.
    std::vector<ShownCover> shown;
};

CoverState& cover_state() { return detail::per_thread<CoverState>(); }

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
    std::vector<ShownCover> released;
    std::erase_if(cover_state().shown, [&](ShownCover& shown) {
        if (shown.cover.get() != cover) return false;
        released.push_back(std::move(shown));
        return true;
    });
    return released;
}

void release_focus(GtkWidget* cover) {
    for (const ShownCover& released : unlist(cover)) give_back_focus(released.focus);
}

bool is_shown(GtkWidget* cover) {
    return std::ranges::any_of(cover_state().shown, [cover](const ShownCover& shown) { return shown.cover.get() == cover; });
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
void show_cover(GtkWidget* cover, const CoverRecord& record, GtkWidget* root) {
    if (root != nullptr && gtk_widget_get_parent(cover) != root) {
        const auto keep = GObjectPtr<GtkWidget>::share(cover);
        if (GtkWidget* parent = gtk_widget_get_parent(cover); parent != nullptr && GTK_IS_FIXED(parent))
            gtk_fixed_remove(GTK_FIXED(parent), cover);
        else if (parent != nullptr) gtk_widget_unparent(cover);
        gtk_fixed_put(GTK_FIXED(root), cover, 0, 0);
    }
    GtkWidget* container = gtk_widget_get_parent(cover);
    const double width = container ? gtk_widget_get_width(container) : 0;
    const double height = container ? gtk_widget_get_height(container) : 0;
    gtk_widget_set_visible(cover, TRUE);
    std::vector<ShownCover> again = unlist(cover);
    HeldFocus focus = again.empty() ? take_focus(cover) : std::move(again.front().focus);
    cover_state().shown.push_back({GObjectPtr<GtkWidget>::share(cover), record.node_key, std::move(focus)});
    place_cover(cover, record.node_key, record.form, width, height);
}

// Covers end their dismissal at once: the node hears of it with each hide.
void hide_cover(GtkWidget* cover, std::uint64_t node_key) {
    gtk_widget_set_visible(cover, FALSE);
    if (GtkWidget* parent = gtk_widget_get_parent(cover); parent != nullptr && GTK_IS_FIXED(parent))
        gtk_fixed_remove(GTK_FIXED(parent), cover);
    release_focus(cover);
    deliver_event(node_key, ev::CoverDismissed{});
}

void present(GtkWidget* cover, const CoverRecord& record, GtkWidget* root, const CoverUpdate& update) {
    std::visit(Overloaded{
                   [&](const cover_update::Show& show) {
                       show_backdrop(cover, show.backdrop);
                       shield(cover, show.shield);
                       show_cover(cover, record, root);
                   },
                   [&](const cover_update::Shield& shielded) { shield(cover, shielded.on); },
                   [&](const cover_update::Hide&) { hide_cover(cover, record.node_key); },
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
    cover_state().covers.insert(cover, {node_key, chosen});
    return cover;
}

void update_cover(GtkWidget* cover, GtkWidget* root, const CoverPresentation& presentation) {
    // The fallback mark says the sheet asked for is one GTK does not have.
    const auto record = cover_state().covers.with_mut(cover, [&](CoverRecord& found) {
        if (presentation.shown) found.form = shown_form(found.props, presentation.fallback);
        return found;
    });
    if (!record) return;
    if (presentation.shown) present(cover, *record, root, cover_update::Show{});
    else present(cover, *record, root, cover_update::Hide{});
}

void update_cover(GtkWidget* cover, GtkWidget* root, const CoverUpdate& update) {
    const auto record = cover_state().covers.with_mut(cover, [&](CoverRecord& found) {
        if (std::holds_alternative<cover_update::Show>(update)) found.form = shown_form(found.props, false);
        return found;
    });
    if (record) present(cover, *record, root, update);
}

bool dismiss_top_cover() {
    const auto& shown = cover_state().shown;
    if (shown.empty()) return false;
    const ShownCover& top = shown.back();
    const auto record = cover_state().covers.get(top.cover.get());
    if (!record || !record->props.dismissable) return false;
    deliver_event(top.node_key, ev::DismissRequested{ev::DismissReason::BackRequest});
    return true;
}

void place_covers(double width, double height) {
    // Copied: delivering an event may show or hide covers.
    std::vector<std::pair<GObjectPtr<GtkWidget>, std::uint64_t>> listed;
    for (const ShownCover& shown : cover_state().shown) listed.emplace_back(GObjectPtr<GtkWidget>::share(shown.cover.get()), shown.node_key);
    for (const auto& [cover, node_key] : listed) {
        const auto record = cover_state().covers.get(cover.get());
        place_cover(cover.get(), node_key, record ? record->form : CoverForm::Whole, width, height);
    }
}

void forget_cover(GtkWidget* cover) {
    if (detail::per_thread_if_alive<CoverState>() == nullptr) return;
    (void)cover_state().covers.take(cover);
    release_focus(cover);
}

std::size_t shown_cover_count() { return cover_state().shown.size(); }

bool lies_over_window(GtkWidget* widget) { return is_shown(widget); }

void dismiss_covers_on_escape(GtkWindow* window) {
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    gtk_event_controller_set_name(keys, "kuv-cover-escape");
    connect<gboolean(GtkEventControllerKey*, guint, guint, GdkModifierType)>(
        keys, "key-pressed", FALSE, [](GtkEventControllerKey*, guint key, guint, GdkModifierType) -> gboolean {
            return key == GDK_KEY_Escape && dismiss_top_cover() ? TRUE : FALSE;
        });
    gtk_widget_add_controller(GTK_WIDGET(window), keys);
}

} // namespace kuv::gtk::nav
