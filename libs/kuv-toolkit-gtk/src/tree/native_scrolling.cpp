// Scrolling a node into view and spoken announcements.
#include "../scroll/scroll_view.hpp"
#include "../theme/animations.hpp"

#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/tree/scroll_geometry.hpp>

#include <dlfcn.h>

#include <cstring>

namespace kuv::gtk {
namespace {

// Both newer than GTK 4.8, so looked up in the running process.
using AnnounceFn = void (*)(GtkAccessible*, const char*, int);
using ContextFn = GtkATContext* (*)(GtkAccessible*);

GtkScrolledWindow* scrolled_window(GtkWidget* widget) {
    return widget && GTK_IS_SCROLLED_WINDOW(widget) ? GTK_SCROLLED_WINDOW(widget) : nullptr;
}

} // namespace

// Not while GTK's own animations are off: the desktop's reduced motion and
// scripted runs both switch them off.
bool NativeTree::animates(ScrollMotion motion) {
    return motion == ScrollMotion::Animated && !system_reduce_motion() && theme::toolkit_animations_on();
}

// Shared by scroll_reveal and scroll_to: it reads the extent and the current origin, lets the
// caller's function choose a new origin from them, and shows that. The function runs before this
// returns, so callers may capture their locals by reference. False means nothing moved: the node
// is gone or its widget is no GtkScrolledWindow.
bool NativeTree::move_scroll_view(NodeId scroll, ScrollMotion motion,
                                  const std::function<ev::Point(const ScrollExtent&, ev::Point)>& origin) {
    const Node* node = live(scroll);
    GtkScrolledWindow* window = node ? scrolled_window(node->widget.get()) : nullptr;
    if (!window) return false;
    const ScrollExtent extent = scroll_extent(*node);
    show_viewport_origin(window, origin(extent, viewport_origin(window)), extent.content, extent.viewport,
                         animates(motion) ? ScrollMotion::Animated : ScrollMotion::Instant);
    return true;
}

void NativeTree::set_content_size(NodeId scroll, Size content) {
    Node* node = live(scroll);
    if (!node) return;
    // Worked out before the new size is recorded, since it compares with the old one. It holds
    // when the old content was unknown or fitted the frame to within half a unit, and the new
    // content does not fit. In a frame 300 wide, 300 to 500 counts; 500 to 600 does not, so a view
    // that could already scroll sideways keeps its position.
    const bool grew_wider = node->frame && node->frame->width > 0 &&
                            (!node->content_size || node->content_size->width <= node->frame->width + 0.5) &&
                            content.width > node->frame->width + 0.5;
    node->content_size = content;
    GtkScrolledWindow* window = scrolled_window(node->widget.get());
    if (!window) return;
    set_scrollable_extent(window, content);
    // Right-to-left content begins at its right end, so the first overflow moves the view there:
    // content 500 wide in a frame of 300 gives x = 200. The frame is known to be set here, because
    // grew_wider requires it.
    if (grew_wider && is_rtl_at(scroll))
        show_viewport_origin(window, {content.width - node->frame->width, viewport_origin(window).y}, content,
                             {node->frame->width, node->frame->height}, ScrollMotion::Instant);
}

bool NativeTree::scroll_reveal(NodeId node_id, ScrollMotion motion) {
    const Node* node = live(node_id);
    if (!node || !node->frame) return false;
    NodeId top = node_id;
    // Only the nearest kuv.scroll ancestor is moved, not those further out. Without one, top ends
    // as the outermost ancestor, or the node itself if it has no parent, and is tried as a list
    // cell.
    for (std::optional<NodeId> at = parent(node_id); at; at = parent(*at)) {
        top = *at;
        if (live(*at)->kind != "kuv.scroll") continue;
        const auto offset = offset_to_ancestor(node_id, *at);
        if (!offset) return false;
        const Rect shown{offset->x, offset->y, node->frame->width, node->frame->height};
        return move_scroll_view(*at, motion, [&](const ScrollExtent& extent, ev::Point current) {
            return revealing_origin(shown, extent, current);
        });
    }
    return reveal_list_cell(top, motion);
}

bool NativeTree::scroll_to(NodeId node_id, const ScrollTarget& target, ScrollMotion motion) {
    // The element is looked up by its id alone; node_id plays no part in this case.
    if (const auto* reveal = std::get_if<RevealElement>(&target)) {
        const auto found = find_by_element_id(reveal->element_id);
        return found && scroll_reveal(*found, motion);
    }
    const Node* node = live(node_id);
    if (!node) return false;
    // A list accepts only an edge as its target and answers false to anything else.
    if (m_lists.contains(node_id)) {
        const auto* edge = std::get_if<ScrollEdge>(&target);
        return edge && scroll_list_to_edge(node_id, *edge, motion);
    }
    if (node->kind != "kuv.scroll") return false;
    const bool rtl = is_rtl_at(node_id);
    return move_scroll_view(node_id, motion, [&](const ScrollExtent& extent, ev::Point current) {
        return target_origin(target, extent, current, rtl);
    });
}

// Only an AT-SPI context has someone to speak to; GTK before 4.14 has no
// announcements at all.
void NativeTree::announce(std::string text, std::uint8_t priority) {
    if (m_nodes.windows().empty()) return;
    const Node* root = live(m_nodes.windows().front());
    if (!root || !root->widget) return;
    static const auto announce_fn = reinterpret_cast<AnnounceFn>(dlsym(RTLD_DEFAULT, "gtk_accessible_announce"));
    static const auto context_fn = reinterpret_cast<ContextFn>(dlsym(RTLD_DEFAULT, "gtk_accessible_get_at_context"));
    if (!announce_fn || !context_fn) return;
    GtkATContext* context = context_fn(GTK_ACCESSIBLE(root->widget.get()));
    if (!context) return;
    const bool at_spi = std::strcmp(G_OBJECT_TYPE_NAME(context), "GtkAtSpiContext") == 0;
    // The lookup hands over a reference of its own, dropped only after the type name has been
    // read.
    g_object_unref(context);
    if (at_spi) announce_fn(GTK_ACCESSIBLE(root->widget.get()), text.c_str(), priority + 1);
}

} // namespace kuv::gtk
