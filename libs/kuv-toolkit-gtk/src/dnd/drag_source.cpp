/*
 * Offers a widget's payload for dragging. Attaching installs a GTK drag source whose "prepare"
 * handler asks the payload source at the press position, encodes the answer and hands GTK a union
 * of content providers. The payload is thus fetched anew for each drag, and a null provider means
 * that no drag starts.
 */
#include "drag_and_drop.hpp"
#include "controllers.hpp"

#include <kuv/toolkit-gtk/signal.hpp>

#include <cmath>
#include <vector>

namespace kuv::gtk::dnd {
namespace {

GdkContentProvider* bytes_provider(const std::string& mime_type, const void* data, std::size_t size) {
    // GLib copies the data here, so the payload may go once the drag is prepared.
    GBytes* bytes = g_bytes_new(data, size);
    GdkContentProvider* provider = gdk_content_provider_new_for_bytes(mime_type.c_str(), bytes);
    g_bytes_unref(bytes);
    return provider;
}

GdkContentProvider* prepare(GtkDragSource* source, double x, double y, const PayloadSource& payload_at) {
    const std::optional<TransferPayload> payload = payload_at(x, y);
    if (!payload) return nullptr;
    const std::optional<std::vector<std::uint8_t>> block = payload->encode();
    if (!block) return nullptr;
    // The whole payload goes in as the transfer block; the plain representations after it come
    // from the first item only.
    std::vector<GdkContentProvider*> providers{bytes_provider(std::string(transfer_mime_type), block->data(), block->size())};
    for (const TransferRepresentation& representation : payload->items.front().representations)
        providers.push_back(bytes_provider(representation.mime_type, representation.data.data(), representation.data.size()));
    GtkWidget* widget = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(source));
    GdkPaintable* icon = gtk_widget_paintable_new(widget);
    // The hot spot is the press point in whole pixels, 12.7 becoming 12, so the widget's picture
    // stays under the pointer.
    gtk_drag_source_set_icon(source, icon, static_cast<int>(std::trunc(x)), static_cast<int>(std::trunc(y)));
    g_object_unref(icon);
    // The union takes over the references to the providers, so none is released here.
    return gdk_content_provider_new_union(providers.data(), providers.size());
}

} // namespace

PayloadSource payload_source(std::shared_ptr<const PayloadProvider> provider) {
    return [provider = std::move(provider)](double x, double y) -> std::optional<TransferPayload> {
        const AnyValue value = (*provider)(x, y);
        if (const auto* payload = value.get<TransferPayload>()) return *payload;
        return std::nullopt;
    };
}

void attach_drag_source(GtkWidget* widget, PayloadSource payload) {
    GtkDragSource* source = gtk_drag_source_new();
    gtk_drag_source_set_actions(source, GDK_ACTION_COPY);
    connect<GdkContentProvider*(GtkDragSource*, double, double)>(
        source, "prepare", nullptr,
        [payload = std::move(payload)](GtkDragSource* drag, double x, double y) { return prepare(drag, x, y, payload); });
    replace_controller(widget, GTK_EVENT_CONTROLLER(source), ControllerRole::DragSource);
}

} // namespace kuv::gtk::dnd
