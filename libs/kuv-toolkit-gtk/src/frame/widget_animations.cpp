/*
 * Animates opacity, transform, frame and background colour of widgets on frame clock ticks. Each
 * widget has one record in a thread-local store, with a track per property. The animate functions
 * either start a track from the value now shown, or finish it and set the target at once. One tick
 * callback per widget advances its tracks, gathers their values, applies them once the record is
 * free, and removes itself when no track is running.
 */
#include "widget_animations.hpp"

#include "../lib/fixed_container.hpp"
#include "../lib/store_widgets.hpp"
#include "../theme/surface_css.hpp"

#include <kuv/process/ffi_guard.hpp>

#include <algorithm>
#include <cstdint>

namespace kuv::gtk::animations {
namespace {

enum class TrackState : std::uint8_t { Waiting, Running, Finished };

// The fraction is not clamped, so a value beyond 1 overshoots: mix(10, 20, 1.2) is 22.
double mix(double from, double to, double fraction) { return from + fraction * (to - from); }

Rect mix(const Rect& from, const Rect& to, double f) {
    return {mix(from.x, to.x, f), mix(from.y, to.y, f), mix(from.width, to.width, f), mix(from.height, to.height, f)};
}

Rgba mix(const Rgba& from, const Rgba& to, double f) {
    return {mix(from.red, to.red, f), mix(from.green, to.green, f), mix(from.blue, to.blue, f),
            mix(from.alpha, to.alpha, f)};
}

// Rotation is blended as a plain number with no wrap-around: halfway from 350 to 10 is 180.
NodeTransform mix(const NodeTransform& from, const NodeTransform& to, double f) {
    return {mix(from.translation_x, to.translation_x, f), mix(from.translation_y, to.translation_y, f),
            mix(from.scale_x, to.scale_x, f),             mix(from.scale_y, to.scale_y, f),
            mix(from.rotation, to.rotation, f),           mix(from.anchor_x, to.anchor_x, f),
            mix(from.anchor_y, to.anchor_y, f)};
}

template <class T>
struct Track {
    TrackState state = TrackState::Finished;
    std::int64_t started_us = 0;
    Animation animation;
    T from{}, to{};

    // Waiting counts as running, because the track gets its start time only from a further tick.
    bool running() const { return state != TrackState::Finished; }
    // Replaces the whole track, so a restart loses the old start time; the caller passes the value
    // now shown to avoid a jump.
    void start(const Animation& with, T shown, T target) { *this = Track{TrackState::Waiting, 0, with, shown, target}; }
    // The value at this frame, none when the track is not running.
    std::optional<T> advance(std::int64_t now_us) {
        if (!running()) return std::nullopt;
        // Time starts at the first tick and not at the call, so the first frame is worked out at 0
        // seconds however late it comes.
        if (state == TrackState::Waiting) {
            state = TrackState::Running;
            started_us = now_us;
        }
        // Frame times are in microseconds: started at 1,000,000 and now at 1,250,000 gives 0.25
        // seconds.
        const AnimationProgress progress = animation.progress_at(static_cast<double>(now_us - started_us) / 1e6);
        if (!progress.finished) return mix(from, to, progress.progress);
        // The last frame returns the exact target instead of a mix, once; after that the track
        // gives none.
        state = TrackState::Finished;
        return to;
    }
};

struct WidgetAnimation {
    Track<double> opacity;
    Track<NodeTransform> transform;
    Track<Rect> frame;
    Track<Rgba> background;
    Fill background_target;  // set once the colour track ends
    // The frame last set by a tick, a start or a jump to the target. It stays after its track has
    // ended, and then still gives the transform its anchor box.
    std::optional<Rect> current_frame;
    double transform_width = 0, transform_height = 0;  // the box the anchor is a fraction of
    // True while a tick callback is in place, so that a further track joins it instead of adding a
    // second one.
    bool ticking = false;

    bool running() const { return opacity.running() || transform.running() || frame.running() || background.running(); }
};

// Entries go with their widgets, and with them every track.
WidgetStore<WidgetAnimation>& widget_animations() {
    static thread_local WidgetStore<WidgetAnimation> animations;
    return animations;
}


// A widget that is not mapped takes its target at once, as does an animation with neither delay
// nor duration; a delay alone is enough to animate.
bool applies(const std::optional<Animation>& animation, GtkWidget* widget) {
    return animation && (animation->delay_ms != 0 || animation->duration_ms != 0) && gtk_widget_get_mapped(widget);
}

GtkWidget* fixed_parent(GtkWidget* child) {
    GtkWidget* parent = gtk_widget_get_parent(child);
    return parent && GTK_IS_FIXED(parent) ? parent : nullptr;
}

// What one frame shows; worked out inside the record, applied after it.
struct FrameValues {
    std::optional<double> opacity;
    std::optional<NodeTransform> transform;
    std::optional<Rect> frame;
    std::optional<Rgba> background;
    std::optional<Fill> background_done;
    double width = 0, height = 0;  // the box of the transform's anchor
};

void apply(GtkWidget* widget, const FrameValues& values) {
    if (values.opacity) gtk_widget_set_opacity(widget, std::clamp(*values.opacity, 0.0, 1.0));
    // Frame and transform are set through the fixed container, so both are skipped when the widget
    // has no such parent; opacity and background do not depend on it.
    if (GtkWidget* parent = fixed_parent(widget)) {
        if (values.frame) fixed::fixed_move(parent, widget, *values.frame);
        if (values.transform) fixed::set_child_transform(parent, widget, *values.transform, values.width, values.height);
    }
    // On the last frame both values are set. The final fill wins, so the widget ends with the fill
    // that was asked for and not with its resolved colour.
    if (values.background_done) theme::set_surface_background(widget, *values.background_done);
    else if (values.background) theme::set_surface_background(widget, Color::literal(*values.background));
}

gboolean tick(GtkWidget* widget, GdkFrameClock* clock, gpointer) noexcept {
    return process::ffi_guard<gboolean>(G_SOURCE_REMOVE, [&]() -> gboolean {
        const std::int64_t now = gdk_frame_clock_get_frame_time(clock);
        FrameValues values;
        const auto running = widget_animations().with_mut(widget, [&](WidgetAnimation& record) {
            values.opacity = record.opacity.advance(now);
            values.transform = record.transform.advance(now);
            values.frame = record.frame.advance(now);
            if (values.frame) record.current_frame = values.frame;
            // Read after the frame has advanced, so the anchor follows this frame's size: halfway
            // from 100 to 200 wide, an anchor of 0.5 lies at 75. The box given with the transform
            // serves only while no frame is recorded.
            values.width = record.current_frame ? record.current_frame->width : record.transform_width;
            values.height = record.current_frame ? record.current_frame->height : record.transform_height;
            // Advancing changes the state on the last frame, so it is read beforehand to catch the
            // one tick in which the colour track ends.
            const bool background_was_running = record.background.running();
            values.background = record.background.advance(now);
            if (background_was_running && !record.background.running()) values.background_done = record.background_target;
            record.ticking = record.running();
            return record.ticking;
        });
        // An empty result means there is no record to work from. A result of false is different:
        // the tracks have just ended and their last values must still be applied.
        if (!running) return G_SOURCE_REMOVE;
        apply(widget, values);  // after the record is free: applying may reach the store
        return *running ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    });
}

// Starts a track in the widget's record (made when it has none) and the
// frame ticks, unless they already run.
template <class Start>
void start_track(GtkWidget* widget, Start&& start) {
    const bool was_ticking = change_entry(widget_animations(), widget, [&](WidgetAnimation& record) {
        start(record);
        return std::exchange(record.ticking, true);
    });
    // When three tracks start before the next frame, only the first finds the flag unset and adds
    // the callback.
    if (!was_ticking) gtk_widget_add_tick_callback(widget, &tick, nullptr, nullptr);
}

template <class T>
void finish(GtkWidget* widget, Track<T> WidgetAnimation::*track) {
    // Only the state changes here. A tick in place goes on for the other tracks, or removes itself
    // on its next run when none is left.
    widget_animations().with_mut(widget, [&](WidgetAnimation& record) { (record.*track).state = TrackState::Finished; });
}

// The frame the child shows now: the running track's, else its place and size.
std::optional<Rect> shown_frame(GtkWidget* child, const WidgetAnimation* record) {
    if (record && record->frame.running() && record->current_frame) return record->current_frame;
    const auto position = fixed::child_position(child);
    if (!position) return std::nullopt;
    return Rect{position->x, position->y, static_cast<double>(gtk_widget_get_width(child)),
                static_cast<double>(gtk_widget_get_height(child))};
}

} // namespace

void animate_opacity(GtkWidget* widget, std::optional<Animation> animation, double target) {
    if (!applies(animation, widget)) {
        // The track is finished before the value is set, or the next tick would overwrite it with
        // a mix.
        finish(widget, &WidgetAnimation::opacity);
        gtk_widget_set_opacity(widget, std::clamp(target, 0.0, 1.0));
        return;
    }
    // Taken from the widget itself, so a reversal goes on from what is visible: a fade from 0 to 1
    // turned back at 0.4 runs from 0.4 to 0.
    const double shown = gtk_widget_get_opacity(widget);
    start_track(widget, [&](WidgetAnimation& record) { record.opacity.start(*animation, shown, target); });
}

void animate_transform(GtkWidget* child, std::optional<Animation> animation, const NodeTransform& target,
                       double width, double height) {
    GtkWidget* parent = fixed_parent(child);
    if (!parent) return;
    if (!applies(animation, child)) {
        finish(child, &WidgetAnimation::transform);
        fixed::set_child_transform(parent, child, target, width, height);
        return;
    }
    const NodeTransform shown = fixed::child_transform(child);
    start_track(child, [&](WidgetAnimation& record) {
        record.transform.start(*animation, shown, target);
        record.transform_width = width;
        record.transform_height = height;
    });
}

void animate_frame(GtkWidget* child, std::optional<Animation> animation, Rect target) {
    GtkWidget* parent = fixed_parent(child);
    if (!parent) return;
    const auto found = widget_animations().get(child);
    // Layout places a child again on every pass: the same target goes on.
    if (found && found->frame.running() && found->frame.to == target) return;
    const auto shown = shown_frame(child, found ? &*found : nullptr);
    if (!applies(animation, child) || !shown || *shown == target) {
        finish(child, &WidgetAnimation::frame);
        // An existing record has to learn the target as well, because the tick prefers
        // current_frame for the anchor box and would otherwise turn a running transform about an
        // outdated size.
        widget_animations().with_mut(child, [&](WidgetAnimation& record) { record.current_frame = target; });
        fixed::fixed_move(parent, child, target);
        return;
    }
    start_track(child, [&](WidgetAnimation& record) {
        record.frame.start(*animation, *shown, target);
        // Set ahead of the first tick, so that another target arriving before that frame still
        // finds the place the child shows.
        record.current_frame = *shown;
    });
}

void animate_background(GtkWidget* widget, std::optional<Animation> animation, const Fill& target) {
    const auto* colour = std::get_if<Color>(&target);
    const auto shown = theme::surface_fill_colour(widget);
    // Only a plain colour can be blended, and only from a known colour that differs from it. Other
    // fills, and widgets without a known colour, switch at once.
    if (!applies(animation, widget) || !colour || !shown || *shown == colour->resolve()) {
        finish(widget, &WidgetAnimation::background);
        theme::set_surface_background(widget, target);
        return;
    }
    start_track(widget, [&](WidgetAnimation& record) {
        record.background.start(*animation, *shown, colour->resolve());
        // The track blends resolved colours, so the fill as given is kept aside for the last
        // frame.
        record.background_target = target;
    });
}

void animate_surface_style(GtkWidget* widget, std::optional<Animation> animation, const ContainerProps& style) {
    if (!std::holds_alternative<NoFill>(style.fill)) theme::mark_background_clip(widget);
    ContainerProps first = style;
    // The new style goes on with the colour now shown in place of its own fill. Were the new fill
    // applied first, animate_background would have no old colour to start from.
    if (const auto shown = theme::surface_fill_colour(widget)) first.fill = Color::literal(*shown);
    theme::apply_surface_css(widget, first);
    animate_background(widget, animation, style.fill);
}

bool is_ticking(GtkWidget* widget) {
    // A widget without a record counts as not ticking.
    return widget_animations().get(widget, [](const WidgetAnimation& record) { return record.ticking; }).value_or(false);
}

bool any_running_on_screen() {
    // A widget unmapped midway can still have its flag set, so being mapped is checked separately.
    return std::ranges::any_of(widgets_in(widget_animations()),
                               [](GtkWidget* widget) { return is_ticking(widget) && gtk_widget_get_mapped(widget); });
}

} // namespace kuv::gtk::animations
