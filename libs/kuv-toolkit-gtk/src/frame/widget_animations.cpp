#include "widget_animations.hpp"

#include <kuv/process/ffi_guard.hpp>
#include <kuv/toolkit-gtk/widget_store.hpp>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace kuv::gtk::animations {
namespace {

enum class TrackState : std::uint8_t { Waiting, Running, Finished };

struct OpacityTrack {
    TrackState state = TrackState::Finished;
    std::int64_t started_us = 0;
    Animation animation;
    double from = 0, to = 0;
};

struct WidgetAnimation {
    std::optional<Animation> animation;  // what the widget's changes use
    OpacityTrack opacity;
    bool ticking = false;
};

WidgetStore<WidgetAnimation>& widget_animations() {
    static thread_local WidgetStore<WidgetAnimation> animations;
    return animations;
}

WidgetAnimation& record_of(GtkWidget* widget) {
    if (WidgetAnimation* found = widget_animations().find(widget)) return *found;
    widget_animations().insert(widget, WidgetAnimation{});
    return *widget_animations().find(widget);
}

bool applies(const std::optional<Animation>& animation, GtkWidget* widget) {
    return animation && (animation->delay_ms != 0 || animation->duration_ms != 0) && gtk_widget_get_mapped(widget);
}

// One frame: the values are worked out inside the record, applied after.
gboolean tick(GtkWidget* widget, GdkFrameClock* clock, gpointer) noexcept {
    return process::ffi_guard<gboolean>(G_SOURCE_REMOVE, [&]() -> gboolean {
        WidgetAnimation* record = widget_animations().find(widget);
        if (!record) return G_SOURCE_REMOVE;
        std::optional<double> opacity;
        OpacityTrack& track = record->opacity;
        if (track.state != TrackState::Finished) {
            const std::int64_t now = gdk_frame_clock_get_frame_time(clock);
            if (track.state == TrackState::Waiting) {
                track.state = TrackState::Running;
                track.started_us = now;
            }
            const AnimationProgress progress = track.animation.progress_at(static_cast<double>(now - track.started_us) / 1e6);
            if (progress.finished) {
                track.state = TrackState::Finished;
                opacity = track.to;
            } else {
                opacity = track.from + progress.progress * (track.to - track.from);
            }
        }
        const bool running = track.state != TrackState::Finished;
        if (!running) record->ticking = false;
        if (opacity) gtk_widget_set_opacity(widget, std::clamp(*opacity, 0.0, 1.0));
        return running ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    });
}

} // namespace

void set_widget_animation(GtkWidget* widget, std::optional<Animation> animation) {
    record_of(widget).animation = animation;
}

std::optional<Animation> widget_animation(GtkWidget* widget) {
    const WidgetAnimation* found = widget_animations().find(widget);
    return found ? found->animation : std::nullopt;
}

void animate_opacity(GtkWidget* widget, std::optional<Animation> animation, double target) {
    if (!applies(animation, widget)) {
        if (WidgetAnimation* found = widget_animations().find(widget)) found->opacity.state = TrackState::Finished;
        gtk_widget_set_opacity(widget, std::clamp(target, 0.0, 1.0));
        return;
    }
    WidgetAnimation& record = record_of(widget);
    record.opacity = OpacityTrack{TrackState::Waiting, 0, *animation, gtk_widget_get_opacity(widget), target};
    if (!record.ticking) {
        record.ticking = true;
        gtk_widget_add_tick_callback(widget, &tick, nullptr, nullptr);
    }
}

bool is_ticking(GtkWidget* widget) {
    const WidgetAnimation* found = widget_animations().find(widget);
    return found && found->ticking;
}

} // namespace kuv::gtk::animations
