// Handlers, element identifiers, accessibility, the properties of a node
// and the structural queries.
#include "accessible_name.hpp"
#include "../canvas/canvas_widget.hpp"
#include "../controls/controls.hpp"
#include "../controls/masked_text.hpp"
#include "../frame/measured_while_hidden.hpp"
#include "../frame/widget_animations.hpp"
#include "../images/button_content.hpp"
#include "../images/pictures.hpp"
#include "../input/kept_keyboard.hpp"
#include "../input/pointer_targets.hpp"
#include "../lists/list_item_row.hpp"
#include "../lists/list_view.hpp"
#include "../lib/log_targets.hpp"
#include "../lib/tooltip.hpp"
#include "../nav/arranging_kinds.hpp"
#include "../text/label_text.hpp"
#include "accessible_role.hpp"
#include "builtin_updates.hpp"

#include <kuv/ambient/animation_scope.hpp>
#include <kuv/ambient/appearance.hpp>
#include <kuv/base/log.hpp>
#include <kuv/toolkit-gtk/frame_ticks.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/toolkit-gtk/scrolling.hpp>

#include <array>
#include <set>

namespace kuv::gtk {
namespace {

// GDK's names of the named pointer cursors, by cursor code; 0 is the
// inherited one.
constexpr std::array<const char*, 25> cursor_names{
    "default",     "pointer", "text",      "vertical-text", "crosshair", "move",        "grab",
    "grabbing",    "not-allowed", "wait",  "progress",      "help",      "context-menu", "copy",
    "alias",       "cell",    "zoom-in",   "zoom-out",      "none",      "ns-resize",   "ew-resize",
    "nesw-resize", "nwse-resize", "col-resize", "row-resize",
};

// A button with an icon holds its title beside the image (or only as its
// tooltip), where GTK's own label accessor does not look.
std::optional<std::string> button_text(GtkWidget* button) {
    if (const char* label = gtk_button_get_label(GTK_BUTTON(button))) return label;
    if (auto content = images::button_content(button)) return std::move(content->text);
    return std::nullopt;
}

} // namespace

void NativeTree::set_event_handler(NodeId node_id, SharedEventHandler handler) {
    if (Node* found = live(node_id)) found->handlers.push_back(std::move(handler));
}

std::vector<SharedEventHandler> NativeTree::event_handlers(NodeId node_id) {
    Node* found = live(node_id);
    return found ? found->handlers : std::vector<SharedEventHandler>{};
}

std::optional<NodeId> NativeTree::native_host(NodeId node_id) { return m_nodes.native_host(node_id); }

std::vector<NodeId> NativeTree::wrapper_chain(NodeId node_id) { return m_nodes.wrapper_chain(node_id); }

void NativeTree::link_id_host(NodeId node_id, NodeId other) { m_nodes.link_id_host(node_id, other); }

void NativeTree::set_id_host(NodeId node_id, NodeId host) { m_nodes.set_id_host(node_id, host); }

NodeId NativeTree::id_host(NodeId node_id) { return m_nodes.id_host(node_id); }

void NativeTree::set_element_id(NodeId node_id, std::string element_id) {
    Node* found = live(node_id);
    if (!found) return;
    m_element_id_names.add(element_id);
    found->element_id = element_id;
    // Only the widget's name changes. The whole record applied again would
    // put back a description that a tooltip replaced since, and a wrapper's
    // record would overwrite the one of the widget it wraps.
    if (const auto host = native_host(node_id)) gtk_widget_set_name(live(*host)->widget.get(), element_id.c_str());
    found->accessibility.identifier = std::move(element_id);
}

std::vector<std::string> NativeTree::element_ids() { return m_element_id_names.sorted(); }

std::vector<std::string> NativeTree::mounted_element_ids() { return m_nodes.mounted_element_ids(held_cells()); }

void NativeTree::set_accessibility(NodeId node_id, Accessibility update) {
    Node* found = live(node_id);
    if (!found) return;
    auto& record = found->accessibility;
    record.merge(update);
    adopt_canvas_text(*found);
    if (const auto host = native_host(node_id)) show_accessibility(live(*host)->widget.get(), record);
}

void NativeTree::apply_update(NodeId node_id, const BuiltinUpdate& update, Relayout relayout) {
    Node* found = live(node_id);
    if (!found) return;
    record_update(*found, update);
    if (const auto host = native_host(node_id)) {
        const Node& shown = *live(*host);
        const Node* root = m_nodes.windows().empty() ? nullptr : live(m_nodes.windows().front());
        const RendererEntry* entry = m_renderers.find(shown.kind);
        show_builtin_update(shown.widget.get(), update,
                            {.root = root ? root->widget.get() : nullptr,
                             .own_widget = *host == node_id,
                             .controls = !(entry && entry->update),
                             .list_item = shown.kind == "kuv.list_item",
                             .animation = effective_animation(node_id)});
        // A button's new title brings the button's own tooltip (the title
        // of an icon, or none); the one the program gave it stays.
        if (shown.kind == "kuv.button" && shown.tooltip_set)
            detail::show_tooltip(shown.widget.get(), shown.tooltip ? shown.tooltip->c_str() : nullptr);
        keep_disabled_under(*host);
    }
    if (relayout == Relayout::Yes) mark_needs_layout(node_id);
}

void NativeTree::apply_registered_update(NodeId node_id, AnyValue update, Relayout relayout) {
    if (!live(node_id)) return;
    if (const auto host = native_host(node_id)) {
        const Node& shown = *live(*host);
        if (const RendererEntry* entry = m_renderers.find(shown.kind); entry && entry->update)
            entry->update(shown.widget.get(), update);
        keep_disabled_under(*host);
    }
    if (relayout == Relayout::Yes) mark_needs_layout(node_id);
}

// A widget's own wish to be enabled does not outvote a disabled ancestor:
// the pump would drop what the user does there.
void NativeTree::keep_disabled_under(NodeId host) {
    GtkWidget* widget = live(host)->widget.get();
    if (gtk_widget_get_sensitive(widget) && m_nodes.is_disabled(host)) set_sensitive_keeping_keyboard(widget, false);
}

void NativeTree::set_tooltip(NodeId node_id, std::string text) {
    const auto host = native_host(node_id);
    if (!host) return;
    GtkWidget* widget = live(*host)->widget.get();
    // A tooltip shows where the pointer rests on the widget itself.
    if (!text.empty()) make_targetable(widget);
    detail::show_tooltip(widget, text.empty() ? nullptr : text.c_str());
    m_nodes.record_tooltip(*host, std::move(text));
}

void NativeTree::queue_redraw(NodeId node_id, AnyValue commands) {
    const auto host = native_host(node_id);
    if (!host) return;
    GtkWidget* widget = live(*host)->widget.get();
    if (const auto* drawing = commands.get<canvas::DisplayList>()) vector::show_drawing(widget, *drawing);
    gtk_widget_queue_draw(widget);
}

FrameCallbackHandle NativeTree::add_frame_callback(NodeId node_id, FrameCallback callback) {
    const auto host = native_host(node_id);
    return host ? add_widget_frame_callback(live(*host)->widget.get(), std::move(callback)) : nullptr;
}

void NativeTree::set_animation(NodeId node_id, std::optional<AnyValue> animation) {
    Node* found = live(node_id);
    if (!found) return;
    const Animation* given = animation ? animation->get<Animation>() : nullptr;
    found->animation = given ? std::optional(*given) : std::nullopt;
}

std::optional<Animation> NativeTree::effective_animation(NodeId node_id) const {
    if (reduce_motion()) return std::nullopt;
    if (auto current = current_animation()) return current;
    for (std::optional<NodeId> at = node_id; at;) {
        const Node* found = live(*at);
        if (!found) break;
        if (found->animation) return found->animation;
        if (found->parent == at) break;
        at = found->parent;
    }
    return std::nullopt;
}

void NativeTree::set_opacity(NodeId node_id, double opacity) {
    if (const auto host = native_host(node_id))
        animations::animate_opacity(live(*host)->widget.get(), effective_animation(node_id), opacity);
}

// Only a child of a fixed container turns; its box is the node's frame.
void NativeTree::set_transform(NodeId node_id, AnyValue transform) {
    const Node* found = live(node_id);
    const auto* given = transform.get<NodeTransform>();
    if (!found || !found->widget || !given) return;
    GtkWidget* widget = found->widget.get();
    const Rect box = found->frame.value_or(Rect{});
    animations::animate_transform(widget, effective_animation(node_id), *given, box.width, box.height);
}

void NativeTree::set_selectable(NodeId node_id, bool selectable) {
    if (const auto host = native_host(node_id); host && GTK_IS_LABEL(live(*host)->widget.get()))
        gtk_label_set_selectable(GTK_LABEL(live(*host)->widget.get()), selectable);
}

// GTK changes a label's selectability on the widget it has; a text field
// turning secure, or back, is built anew (`set_secure`), which is when the
// mark tells that a tweak was lost.
void NativeTree::mark_tweaked(NodeId node_id) { m_nodes.mark_tweaked(node_id); }

void NativeTree::copy_flag_from(NodeId node_id, NodeId source) { m_nodes.copy_flag_from(node_id, source); }

void NativeTree::set_text_style(NodeId node_id, std::uint64_t packed) { m_nodes.set_text_style(node_id, packed); }

void NativeTree::set_secure(NodeId node_id, AnyValue entry_options) {
    const auto* traits = entry_options.get<TextInputTraits>();
    const auto host = native_host(node_id);
    if (!traits || !host) return;
    GtkWidget* replacement = apply_text_input_traits(live(*host)->widget.get(), *traits);
    if (!replacement) return;
    if (live(*host)->tweaked)
        log::warn(detail::kTreeLog, "a text field's `.secure()` rebuilt this widget as a different native class, "
                                    "discarding an earlier tweak's changes (docs/tweaks.md).");
    replace_widget(*host, replacement);
}

void NativeTree::set_cursor(NodeId node_id, std::uint8_t cursor) {
    const auto host = native_host(node_id);
    if (!host || cursor >= cursor_names.size()) return;
    GtkWidget* widget = live(*host)->widget.get();
    if (cursor == 0) {
        gtk_widget_set_cursor(widget, nullptr);
        return;
    }
    // A cursor shows only over a widget that takes the pointer.
    make_targetable(widget);
    // A name the cursor theme lacks shows the default arrow.
    GdkCursor* fallback = gdk_cursor_new_from_name("default", nullptr);
    GdkCursor* shown = gdk_cursor_new_from_name(cursor_names[cursor], fallback);
    gtk_widget_set_cursor(widget, shown);
    if (shown) g_object_unref(shown);
    if (fallback) g_object_unref(fallback);
}

void NativeTree::set_visible(NodeId node_id, bool visible) {
    for (const NodeId shown : m_nodes.native_roots(node_id)) {
        GtkWidget* widget = live(shown)->widget.get();
        gtk_widget_set_visible(widget, visible);
        if (!visible) frame::measure_later(widget);
    }
    m_nodes.set_hidden(node_id, !visible);
    mark_needs_layout(node_id);
}

bool NativeTree::toggle_visible(NodeId node_id) {
    const auto host = native_host(node_id);
    if (!host) return false;
    GtkWidget* widget = live(*host)->widget.get();
    const bool visible = !gtk_widget_get_visible(widget);
    gtk_widget_set_visible(widget, visible);
    return visible;
}

// A list's scrolled window stands under the overlay of its empty view and pinned header.
void NativeTree::watch_edge_overshoot(NodeId node_id, NodeId notify) {
    const Node* found = live(node_id);
    if (!found || !found->widget) return;
    GtkWidget* widget = found->widget.get();
    if (GtkScrolledWindow* list_scroller = lists::scrolled_window_of(widget)) widget = GTK_WIDGET(list_scroller);
    attach_pull_to_refresh(widget, notify.packed());
}

bool NativeTree::toggle_sidebar(NodeId node_id) {
    const auto host = native_host(node_id);
    return host && nav::toggle_sidebar(live(*host)->widget.get());
}

std::size_t NativeTree::child_count(NodeId node_id) { return m_nodes.child_count(node_id); }

std::optional<NodeId> NativeTree::first_child(NodeId node_id) { return m_nodes.first_child(node_id); }

std::optional<NodeId> NativeTree::parent(NodeId node_id) { return m_nodes.parent_of(node_id); }

std::optional<std::string> NativeTree::node_kind(NodeId node_id) {
    Node* found = live(node_id);
    return found ? std::optional(found->kind) : std::nullopt;
}

// The text a node shows: a label's, a button's or an editable field's (what
// was typed, where the field shows masks); a canvas, which draws its own,
// reads as its accessibility text.
std::optional<std::string> NativeTree::node_text(NodeId node_id) {
    Node* found = live(node_id);
    if (!found || !found->widget) return std::nullopt;
    if (found->kind == "kuv.canvas") return found->text;
    GtkWidget* widget = found->widget.get();
    if (auto area_text = text_area_text(widget)) return area_text;
    const char* text = nullptr;
    if (GTK_IS_LABEL(widget)) text = gtk_label_get_text(GTK_LABEL(widget));
    else if (GTK_IS_BUTTON(widget)) return button_text(widget);
    else if (GTK_IS_EDITABLE(widget)) return editable_text(widget);
    return text ? std::optional<std::string>(text) : std::nullopt;
}

std::optional<std::string> NativeTree::element_id(NodeId node_id) {
    Node* found = live(node_id);
    return found ? found->element_id : std::nullopt;
}

std::optional<NativeHandle> NativeTree::native_view(NodeId node_id) {
    Node* found = live(node_id);
    if (!found || !found->widget) return std::nullopt;
    GtkWidget* widget = GTK_WIDGET(g_object_ref(found->widget.get()));
    return NativeHandle(widget, [](void* held) { g_object_unref(held); });
}

std::optional<Accessibility> NativeTree::accessibility(NodeId node_id) {
    Node* found = live(node_id);
    return found ? std::optional(found->accessibility) : std::nullopt;
}

std::optional<NodeId> NativeTree::find_by_element_id(std::string_view element_id) {
    return m_nodes.find_by_element_id(element_id, held_cells());
}

} // namespace kuv::gtk
