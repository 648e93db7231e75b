/*
 * Shows a drop target the drags over its widget and reads the data of an accepted drop
 * asynchronously. A drop is opened as a stream, read chunk by chunk into memory until an empty
 * chunk marks the end, then decoded and handed to the target. The state of a drop is shared by its
 * timer and the one step under way, each holding a heap-allocated Hold, and it goes when the last
 * of them does. Whatever ends the drop goes through finish, which acts only the first time.
 */
#include "drag_and_drop.hpp"
#include "controllers.hpp"

#include <kuv/process/ffi_guard.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <algorithm>
#include <memory>
#include <utility>

namespace kuv::gtk::dnd {
namespace {

// The most one read asks for; a read may bring less.
constexpr gsize read_chunk = 65536;

// One drop being read: it owns what it needs, and ends with exactly one
// `gdk_drop_finish`, whichever of the read and the time limit comes first.
struct PendingDrop {
    // An owned reference, taken in start_reading and released by the destructor, so the drop
    // outlives the signal that brought it.
    GdkDrop* drop = nullptr;
    std::shared_ptr<DropTarget> target;
    DragOffer offer;
    DropLimits limits;
    // Cancels the step under way (opening the data, or one read of it)
    // when the drop ends first; each step has its own.
    GCancellable* step = nullptr;
    GInputStream* stream = nullptr;
    std::string mime_type;
    std::vector<std::uint8_t> data;
    guint timeout = 0;
    bool finished = false;

    ~PendingDrop() {
        if (stream) g_object_unref(stream);
        if (step) g_object_unref(step);
        g_object_unref(drop);
    }

    // The hover ends with the drop even when the handler never saw the
    // data: GTK tells the target of no leave after a drop.
    void finish(std::uint8_t operation) {
        if (std::exchange(finished, true)) return;
        target->leave();
        gdk_drop_finish(drop, operation == drop_copy ? GDK_ACTION_COPY : GdkDragAction{});
        // A step still under way completes with an error, and its callback then finds the drop
        // finished and merely cleans up.
        if (step) g_cancellable_cancel(step);
        // Removing the source also deletes the timer's Hold, so the caller must have one of its
        // own.
        if (timeout != 0) g_source_remove(std::exchange(timeout, 0));
    }

    // A cancellable stays cancelled, so each step gets a new one. The operation keeps its own
    // reference, which lets the previous one be released here.
    GCancellable* next_step() {
        if (step) g_object_unref(step);
        step = g_cancellable_new();
        return step;
    }
};

using Hold = std::shared_ptr<PendingDrop>;

Hold& held(gpointer data) { return *static_cast<Hold*>(data); }

void read_next(const Hold& pending);

void chunk_read(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    // Takes back the Hold allocated for this read, so every way out releases it.
    const std::unique_ptr<Hold> hold(static_cast<Hold*>(data));
    process::ffi_guard([&] {
        PendingDrop& pending = **hold;
        GError* error = nullptr;
        GBytes* chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
        // The result is collected first in any case, then thrown away if the time limit has
        // already ended the drop.
        if (pending.finished) {
            if (chunk) g_bytes_unref(chunk);
            g_clear_error(&error);
            return;
        }
        if (!chunk) {
            g_clear_error(&error);
            pending.finish(drop_none);
            return;
        }
        gsize size = 0;
        const auto* bytes = static_cast<const std::uint8_t*>(g_bytes_get_data(chunk, &size));
        if (size == 0) {
            g_bytes_unref(chunk);
            auto payload = payload_of(pending.mime_type, std::move(pending.data));
            // The target's drop handler runs before finish, as its return value is the operation
            // reported to the drag's source. Data that does not decode never reaches the handler.
            pending.finish(payload ? pending.target->drop(pending.offer, std::move(payload->items)) : drop_none);
            return;
        }
        // Checked before appending, so the buffer never exceeds the limit. With a limit of 100000,
        // two chunks of 65536 make 131072 and the drop is refused; exactly 100000 bytes would
        // pass.
        if (pending.data.size() + size > pending.limits.max_bytes) {
            g_bytes_unref(chunk);
            pending.finish(drop_none);
            return;
        }
        pending.data.insert(pending.data.end(), bytes, bytes + size);
        g_bytes_unref(chunk);
        read_next(*hold);
    });
}

// Starts one read with its own Hold. The next is started only from the callback of the last, so
// chunks arrive in order.
void read_next(const Hold& pending) {
    g_input_stream_read_bytes_async(pending->stream, read_chunk, G_PRIORITY_DEFAULT, pending->next_step(), &chunk_read,
                                    new Hold(pending));
}

void stream_opened(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    const std::unique_ptr<Hold> hold(static_cast<Hold*>(data));
    process::ffi_guard([&] {
        PendingDrop& pending = **hold;
        const char* chosen = nullptr;
        GError* error = nullptr;
        GInputStream* stream = gdk_drop_read_finish(GDK_DROP(source), result, &chosen, &error);
        g_clear_error(&error);
        if (!stream || pending.finished) {
            if (stream) g_object_unref(stream);
            // Does nothing if the time limit got here first; otherwise the data could not be
            // opened and the drop is refused.
            pending.finish(drop_none);
            return;
        }
        pending.stream = stream;
        pending.mime_type = chosen ? chosen : "";
        read_next(*hold);
    });
}

gboolean time_is_up(gpointer data) noexcept {
    process::ffi_guard([&] {
        PendingDrop& pending = *held(data);
        // Cleared first, because returning G_SOURCE_REMOVE already removes the source and finish
        // must not remove it again. The timer's Hold is deleted by release_hold afterwards.
        pending.timeout = 0;
        pending.finish(drop_none);
    });
    return G_SOURCE_REMOVE;
}

void release_hold(gpointer data) noexcept { delete static_cast<Hold*>(data); }

// The time limit starts before the data is opened and covers opening and all reads together.
void start_reading(GdkDrop* drop, std::shared_ptr<DropTarget> target, DragOffer offer, DropLimits limits) {
    auto pending = std::make_shared<PendingDrop>();
    pending->drop = GDK_DROP(g_object_ref(drop));
    pending->target = std::move(target);
    pending->offer = std::move(offer);
    pending->limits = limits;
    std::vector<std::string> types{std::string(transfer_mime_type)};
    types.insert(types.end(), pending->target->accepted_types.begin(), pending->target->accepted_types.end());
    std::vector<const char*> names;
    // The pointers refer into `types`, which must therefore be complete by now: growing it could
    // move the strings.
    for (const std::string& type : types) names.push_back(type.c_str());
    names.push_back(nullptr);
    // A negative limit becomes 0, and one too large for GLib's timer is cut to its maximum.
    const auto milliseconds = static_cast<guint>(std::clamp<long long>(limits.time.count(), 0, G_MAXUINT));
    pending->timeout = g_timeout_add_full(G_PRIORITY_DEFAULT, milliseconds, &time_is_up, new Hold(pending), &release_hold);
    gdk_drop_read_async(drop, names.data(), G_PRIORITY_DEFAULT, pending->next_step(), &stream_opened, new Hold(pending));
}

GdkDragAction hover_action(DropTarget& target, GdkDrop* drop, double x, double y) {
    return target.hover(describe_drop(drop, x, y)) == drop_copy ? GDK_ACTION_COPY : GdkDragAction{};
}

} // namespace

DragOffer describe_drop(GdkDrop* drop, double x, double y) {
    DragOffer offer;
    gsize count = 0;
    const char* const* types = gdk_content_formats_get_mime_types(gdk_drop_get_formats(drop), &count);
    for (gsize i = 0; i < count; ++i) offer.types.emplace_back(types[i]);
    if ((gdk_drop_get_actions(drop) & GDK_ACTION_COPY) != 0) offer.operations.push_back(drop_copy);
    // GDK knows the drag object only when the drag began in this application.
    offer.from_this_app = gdk_drop_get_drag(drop) != nullptr;
    offer.x = x;
    offer.y = y;
    return offer;
}

std::optional<TransferPayload> payload_of(std::string_view mime_type, std::vector<std::uint8_t> data) {
    if (mime_type == transfer_mime_type) return TransferPayload::decode(data);
    TransferRepresentation representation{std::string(mime_type), SharedBytes::copy_of(data)};
    return TransferPayload{{TransferItem{{std::move(representation)}}}};
}

void connect_drop_target(GtkWidget* widget, DropTarget target, DropLimits limits) {
    // Shared by the handlers and the drops being read, so a read can still reach its target after
    // the controller has been replaced.
    auto shared = std::make_shared<DropTarget>(std::move(target));
    std::vector<const char*> names;
    for (const std::string& type : shared->accepted_types) names.push_back(type.c_str());
    names.push_back(transfer_mime_type.data());
    GdkContentFormats* formats = gdk_content_formats_new(names.data(), static_cast<guint>(names.size()));
    // The controller takes over the formats, so they are not released here.
    GtkDropTargetAsync* controller = gtk_drop_target_async_new(formats, GDK_ACTION_COPY);
    using Hover = GdkDragAction(GtkDropTargetAsync*, GdkDrop*, double, double);
    const auto hover = [shared](GtkDropTargetAsync*, GdkDrop* drop, double x, double y) {
        return hover_action(*shared, drop, x, y);
    };
    connect<Hover>(controller, "drag-enter", GdkDragAction{}, hover);
    connect<Hover>(controller, "drag-motion", GdkDragAction{}, hover);
    connect<void(GtkDropTargetAsync*, GdkDrop*)>(controller, "drag-leave",
                                                  [shared](GtkDropTargetAsync*, GdkDrop*) { shared->leave(); });
    connect<gboolean(GtkDropTargetAsync*, GdkDrop*, double, double)>(
        controller, "drop", FALSE, [shared, limits](GtkDropTargetAsync*, GdkDrop* drop, double x, double y) -> gboolean {
            DragOffer offer = describe_drop(drop, x, y);
            // The target is asked once more, at the drop position. FALSE declines the drop; after
            // TRUE it must be ended with gdk_drop_finish, which the pending drop sees to.
            if (shared->hover(offer) != drop_copy) return FALSE;
            start_reading(drop, shared, std::move(offer), limits);
            return TRUE;
        });
    replace_controller(widget, GTK_EVENT_CONTROLLER(controller), ControllerRole::DropTarget);
}

} // namespace kuv::gtk::dnd
