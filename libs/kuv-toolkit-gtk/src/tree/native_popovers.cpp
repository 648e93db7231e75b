// Popovers and toasts. A popover's content is a node without parent listed
// as a window, laid out at the size measured for it; one popover per anchor.
#include "../lib/pixel_sizes.hpp"
#include "../shell/popovers_private.hpp"

#include <kuv/toolkit-gtk/native_tree.hpp>

#include <algorithm>

namespace kuv::gtk {
namespace {

// Shows, resizes and dismisses popovers, and passes toasts to the shell. The map from anchor to
// content is the shared record: show_popover adds a pair, dismiss_popover and forget_popover
// remove it, and refresh_popover_size finds the anchor through it. Both showing and refreshing
// take their size from popover_content_size, so the two follow the same limits.
constexpr double kPopoverMargin = 24;
constexpr double kPopoverMaxWidth = 320;

} // namespace

// Fits the content into the window that shows the anchor (a popover's anchor
// inside another popover counts that popover's window), at most 320 wide.
Size NativeTree::popover_content_size(NodeId anchor, NodeId content) {
    NodeId top = m_nodes.windows().empty() ? anchor : m_nodes.windows().front();
    NodeId at = anchor;
    // The step limit ends the climb even if parents and anchors form a ring.
    for (std::size_t steps = 0; steps <= m_nodes.size(); ++steps) {
        const auto shown_in = std::find_if(m_popovers.begin(), m_popovers.end(), [&](const auto& entry) {
            return entry.second == at;
        });
        // Tested before is_window because popover content is listed as a window too. From an
        // anchor inside popover content C, the climb goes to C, then to C's own anchor, and on to
        // the window that holds it.
        if (shown_in != m_popovers.end()) {
            at = shown_in->first;
            continue;
        }
        if (m_nodes.is_window(at)) {
            top = at;
            break;
        }
        const Node* found = live(at);
        if (!found || !found->parent) break;
        at = *found->parent;
    }
    const Node* window = live(top);
    const double top_width = window && window->frame ? window->frame->width : 0;
    const double top_height = window && window->frame ? window->frame->height : 0;
    // A window 800 wide allows 320, one 300 wide allows 276. A window without a frame counts as 0
    // and allows 1, which keeps the upper bounds of the clamps below from falling under their
    // lower bound.
    const double max_width = std::min(std::max(top_width - kPopoverMargin, 1.0), kPopoverMaxWidth);
    const double max_height = std::max(top_height - kPopoverMargin, 1.0);
    const Size measured = measure_node(content, {max_width, std::nullopt});
    return {std::clamp(measured.width, 1.0, max_width), std::clamp(measured.height, 1.0, max_height)};
}

bool NativeTree::show_popover(NodeId anchor, NodeId content) {
    const auto host = native_host(anchor);
    Node* shown = live(content);
    // An anchor that already has a popover is refused, not given the new one; the caller sees
    // false.
    if (!host || !shown || !shown->widget || m_popovers.contains(anchor)) return false;
    const Size size = popover_content_size(anchor, content);
    detail::show_popover(live(*host)->widget.get(), shown->widget.get(), content.packed(), size.width, size.height);
    m_popovers.emplace(anchor, content);
    add_window(content, size.width, size.height);
    m_layout_dirty = true;
    return true;
}

void NativeTree::dismiss_popover(NodeId anchor, NodeId content) {
    // The pair must match, so dismissing old content leaves alone a newer popover on the same
    // anchor.
    if (auto entry = m_popovers.find(anchor); entry != m_popovers.end() && entry->second == content) {
        m_popovers.erase(entry);
        m_nodes.remove_window(content);
        if (const Node* shown = live(content); shown && shown->widget) detail::dismiss_popover(shown->widget.get());
    }
    // Runs even when no pair matched, so content whose entry is already gone is still detached.
    if (live(content)) detach(content);
}

void NativeTree::refresh_popover_size(NodeId content) {
    const auto entry = std::find_if(m_popovers.begin(), m_popovers.end(), [&](const auto& shown) {
        return shown.second == content;
    });
    if (entry == m_popovers.end()) return;
    const Size size = popover_content_size(entry->first, content);
    Node* shown = live(content);
    const Rect frame{0, 0, size.width, size.height};
    // An unchanged size stops here, which spares GTK a needless size request.
    if (!shown || shown->frame == frame) return;
    shown->frame = frame;
    if (shown->widget)
        gtk_widget_set_size_request(shown->widget.get(), detail::ceil_to_int(size.width), detail::ceil_to_int(size.height));
}

// A node going away takes its popover with it, as anchor or as content.
void NativeTree::forget_popover(NodeId node) {
    for (auto entry = m_popovers.begin(); entry != m_popovers.end();) {
        if (entry->first != node && entry->second != node) {
            ++entry;
            continue;
        }
        if (const Node* shown = live(entry->second); shown && shown->widget) detail::dismiss_popover(shown->widget.get());
        // Erasing yields the next entry, so the iterator is advanced by hand only for pairs that
        // stay. The loop runs on after a match because a node can be the content of one popover
        // and the anchor of another.
        entry = m_popovers.erase(entry);
    }
}

void NativeTree::show_toast(NodeId node_id, std::string text) {
    // A node with no native host shows no toast, and the caller is not told.
    const auto host = native_host(node_id);
    if (const Node* found = host ? live(*host) : nullptr; found && found->widget)
        detail::show_toast(found->widget.get(), text);
}

} // namespace kuv::gtk
