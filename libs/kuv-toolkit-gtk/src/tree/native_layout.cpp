// The layout pass: the nodes' delegates measure and place through a child
// proxy; leaves answer the size of their kind, kept per node until the node
// or something below it changes.
#include "../frame/widget_animations.hpp"
#include "../nav/covers.hpp"
#include "kind_measure.hpp"
#include "widgets.hpp"

#include "../lib/pixel_sizes.hpp"

#include <kuv/core/pump.hpp>
#include <kuv/layout/layout.hpp>
#include <kuv/spec/piece_kind.hpp>
#include <kuv/toolkit-gtk/cell.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/tree/renderer_services.hpp>

#include <algorithm>
#include <cmath>

namespace kuv::gtk {
namespace {

constexpr std::size_t measure_cache_limit = 8;

} // namespace

// The child proxy of one node's delegate.
class NativeSubview final : public Subview {
public:
    NativeSubview(NativeTree& tree, NodeId node, ev::Point origin) : m_tree(tree), m_node(node), m_origin(origin) {}

    Size measure(NodeId child, Proposal proposal) override { return m_tree.measure_node(child, proposal); }
    // Mirrored across the node, or across its content once a scroll node
    // has said how wide that is.
    void place(NodeId child, Rect frame) override {
        if (m_tree.is_rtl_at(m_node)) {
            const auto* self = m_tree.live(m_node);
            const std::optional<double> across = m_content_width ? m_content_width
                                                 : self && self->frame ? std::optional(self->frame->width)
                                                                       : std::nullopt;
            if (across) frame.x = *across - frame.x - frame.width;
        }
        m_tree.place_node(child, frame, m_origin);
    }
    void place_unmirrored(NodeId child, Rect frame) override { m_tree.place_node(child, frame, m_origin); }
    LayoutTraits traits(NodeId child) override { return m_tree.m_nodes.traits_of(child); }
    std::vector<NodeId> children(NodeId child) override { return m_tree.m_nodes.children_of(child); }
    bool hidden(NodeId child) override { return m_tree.m_nodes.hidden_of(child); }
    Size intrinsic_size(Proposal proposal) override { return m_tree.natural_size(m_node, proposal); }
    std::optional<double> baseline(NodeId child, double width, double height) override {
        const auto* found = m_tree.live(child);
        if (!found) return std::nullopt;
        if (found->delegate) {
            const auto delegate = found->delegate;
            const std::vector<NodeId> children = found->children;
            NativeSubview subviews(m_tree, child, {});
            if (auto answer = delegate->baseline(subviews, children, width, height)) return answer;
        }
        // Only text-bearing kinds align by baseline: a switch or a bar that
        // reports one of its own would pull its row's text off line.
        if (!found->widget || !gtk_widget_get_visible(found->widget.get()) || !piece_has_baseline(found->kind))
            return std::nullopt;
        GtkWidget* widget = found->widget.get();
        int natural_baseline = -1;
        without_size_request(widget, [&] {
            gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, width > 0 ? detail::round_to_int(width) : -1, nullptr,
                               nullptr, nullptr, &natural_baseline);
        });
        if (natural_baseline >= 0) return natural_baseline;
        return std::nullopt;
    }
    void content_size(double width, double height) override {
        m_content_width = width;
        m_tree.set_content_size(m_node, {width, height});
    }
    double scroll_bar_thickness(bool) override { return 0; }
    void overflow(double) override {}

private:
    NativeTree& m_tree;
    NodeId m_node;
    ev::Point m_origin;
    std::optional<double> m_content_width;
};

Size NativeTree::natural_size(NodeId id, Proposal proposal) {
    Node* found = live(id);
    if (!found || !found->widget) return {};
    GtkWidget* widget = found->widget.get();
    // A list given no height shows its empty view or its rows whole: what
    // follows it starts below them, not over them.
    if (!proposal.height && found->kind == "kuv.list") {
        if (const auto content = content_height(id, proposal.width)) return {proposal.width.value_or(0), *content};
    }
    if (const auto by_kind = kind_size(found->kind, widget, proposal)) return *by_kind;
    if (const RendererEntry* entry = m_renderers.find(found->kind); entry && entry->measure)
        return entry->measure(widget, proposal);
    return natural_size_of(widget);
}

Size NativeTree::measure_node(NodeId id, Proposal proposal) {
    Node* found = live(id);
    if (!found || found->hidden) return {};
    for (const MeasureEntry& entry : found->measures) {
        if (entry.proposal == proposal) return entry.size;
    }
    Size size;
    if (found->delegate) {
        const auto delegate = found->delegate;
        const std::vector<NodeId> children = found->children;
        NativeSubview subviews(*this, id, {});
        size = delegate->measure(subviews, children, proposal);
    } else {
        size = natural_size(id, proposal);
    }
    if (Node* measured = live(id)) {
        if (measured->measures.size() >= measure_cache_limit) measured->measures.erase(measured->measures.begin());
        measured->measures.push_back({proposal, size});
    }
    return size;
}

void NativeTree::place_node(NodeId id, Rect frame, ev::Point origin) {
    Node* found = live(id);
    if (!found || found->hidden) return;
    // A window's cover, which the window's root holds, keeps the size the
    // window was told.
    if (m_nodes.is_window(id) && found->frame) frame = *found->frame;
    const Rect placed{frame.x + origin.x, frame.y + origin.y, frame.width, frame.height};
    const bool resized_canvas = found->widget && piece_kind_of(found->kind) == PieceKind::Canvas &&
                                size_changed(found->frame, placed);
    found->frame = placed;
    if (GtkWidget* widget = found->widget.get(); widget && !m_nodes.is_window(id) && !nav::lies_over_window(widget)) {
        if (GtkWidget* holder = gtk_widget_get_parent(widget); holder && GTK_IS_FIXED(holder)) {
            animations::animate_frame(widget, effective_animation(id), placed);
        } else if (holder && cell::is_cell(holder)) {
            cell::set_child_frame(holder, widget, {placed.x, placed.y, placed.width, placed.height});
        }
    }
    // A list's cell hangs under no parent: it takes its list's direction
    // when it is placed.
    if (m_directions_set && found->widget && !found->parent) show_direction(id, held_cells());
    const ev::Point inner = found->widget ? ev::Point{} : ev::Point{placed.x, placed.y};
    if (found->delegate) {
        const auto delegate = found->delegate;
        const std::vector<NodeId> children = found->children;
        NativeSubview subviews(*this, id, inner);
        delegate->place(subviews, children, {0, 0, frame.width, frame.height});
    }
    if (const auto callback = layout::node_layout(id)) (*callback)(frame.width, frame.height);
    // A canvas draws for its size, so it hears of each new one.
    if (resized_canvas) post_event(id, ev::Resized{frame.width, frame.height});
}

void NativeTree::clear_measures_up(NodeId id) {
    for (Node* at = live(id); at; at = at->parent ? live(*at->parent) : nullptr) {
        at->measures.clear();
        if (at->layout_boundary) return;
    }
}

void NativeTree::layout_if_needed() {
    m_nodes.release_orphans();
    if (!std::exchange(m_layout_dirty, false)) return;
    for (NodeId window : std::vector<NodeId>(m_nodes.windows())) {
        refresh_popover_size(window);
        if (const Node* root = live(window); root && root->frame) place_node(window, *root->frame, {});
    }
    relayout_cells();
}

void NativeTree::mark_needs_layout(NodeId node_id) {
    clear_measures_up(node_id);
    m_layout_dirty = true;
}

void NativeTree::request_layout() { m_layout_dirty = true; }

void NativeTree::mark_all_needs_layout() {
    m_nodes.for_each([](NodeId, NodeRecord& node) { static_cast<Node&>(node).measures.clear(); });
    m_layout_dirty = true;
}

void NativeTree::set_viewport_size(double width, double height) {
    m_viewport = {width, height};
    if (!m_nodes.windows().empty()) note_window_size(m_nodes.windows().front(), width, height);
}

std::optional<Rect> NativeTree::frame(NodeId node_id) {
    Node* found = live(node_id);
    return found ? found->frame : std::nullopt;
}

// The frames' origins summed from the node up to the ancestor, through the
// native ancestors on the way; none when a node on the way has no frame.
std::optional<ev::Point> NativeTree::offset_to_ancestor(NodeId node_id, NodeId ancestor) {
    ev::Point offset;
    NodeId id = node_id;
    Node* at = live(id);
    while (at && at->parent) {
        // A layout root inside the window (a page, a pane) is placed by its
        // container, not by the layout: from it on, GTK knows where it stands.
        if (m_nodes.is_window(id)) {
            const auto placed = widget_offset(*at, ancestor);
            if (!placed) return std::nullopt;
            return ev::Point{offset.x + placed->x, offset.y + placed->y};
        }
        if (!at->frame) return std::nullopt;
        offset.x += at->frame->x;
        offset.y += at->frame->y;
        // Frames are relative to the nearest native ancestor: skip to it.
        std::optional<NodeId> next = at->parent;
        while (next && !live(*next)->widget && *next != ancestor) next = live(*next)->parent;
        if (!next) return std::nullopt;
        if (*next == ancestor) return offset;
        id = *next;
        at = live(id);
    }
    return std::nullopt;
}

std::optional<ev::Point> NativeTree::widget_offset(const Node& node, NodeId ancestor) {
    const Node* target = live(ancestor);
    if (!node.widget || !target || !target->widget) return std::nullopt;
    graphene_point_t point;
    const graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0);
    if (!gtk_widget_compute_point(node.widget.get(), target->widget.get(), &origin, &point)) return std::nullopt;
    return ev::Point{point.x, point.y};
}

} // namespace kuv::gtk
