#include <kuv/core/pump.hpp>
#include <kuv/layout/layout.hpp>
#include <kuv/spec/piece_kind.hpp>
#include <kuv/tree/renderer_services.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

namespace kuv::testing {

// The child proxy of one node's delegate.
class HeadlessSubview final : public Subview {
public:
    HeadlessSubview(HeadlessTree& tree, NodeId node) : m_tree(tree), m_node(node) {}

    Size measure(NodeId child, Proposal proposal) override { return m_tree.measure_node(child, proposal); }
    // Nothing is laid out right to left here.
    void place(NodeId child, Rect frame) override { m_tree.place_node(child, frame); }
    void place_unmirrored(NodeId child, Rect frame) override { m_tree.place_node(child, frame); }
    LayoutTraits traits(NodeId child) override { return m_tree.m_nodes.traits_of(child); }
    std::vector<NodeId> children(NodeId child) override { return m_tree.m_nodes.children_of(child); }
    bool hidden(NodeId child) override { return m_tree.m_nodes.hidden_of(child); }
    Size intrinsic_size(Proposal) override {
        const auto* found = m_tree.node(m_node);
        return found ? found->natural : Size{};
    }
    std::optional<double> baseline(NodeId child, double width, double height) override {
        return m_tree.node_baseline(child, width, height);
    }
    void content_size(double width, double height) override {
        if (auto* found = m_tree.live(m_node)) found->content_size = Size{width, height};
    }
    double scroll_bar_thickness(bool) override { return 0; }
    void overflow(double) override {}

private:
    HeadlessTree& m_tree;
    NodeId m_node;
};

void HeadlessTree::set_natural_size(NodeId id, Size size) {
    if (Node* found = live(id)) found->natural = size;
}

void HeadlessTree::set_natural_baseline(NodeId id, double baseline) {
    if (Node* found = live(id)) found->natural_baseline = baseline;
}

Size HeadlessTree::measure_node(NodeId id, Proposal proposal) {
    const Node* found = live(id);
    if (!found || found->hidden) return {};
    if (!found->delegate) return found->natural;
    const auto delegate = found->delegate;
    const std::vector<NodeId> children = found->children;
    HeadlessSubview subviews(*this, id);
    return delegate->measure(subviews, children, proposal);
}

void HeadlessTree::place_node(NodeId id, Rect frame) {
    Node* found = live(id);
    if (!found || found->hidden) return;
    // A window's cover, which the window's root holds, keeps the size the
    // window was told.
    if (m_nodes.is_window(id) && found->frame) frame = *found->frame;
    const bool resized_canvas =
        found->native && piece_kind_of(found->kind) == PieceKind::Canvas && size_changed(found->frame, frame);
    found->frame = frame;
    // A split host folds in the layout that gives it its width, so no
    // frame shows the columns of the old fold.
    fold_split(*found, frame.width);
    size_split_pages(*found);
    if (found->delegate) {
        const auto delegate = found->delegate;
        const std::vector<NodeId> children = found->children;
        HeadlessSubview subviews(*this, id);
        delegate->place(subviews, children, {0, 0, frame.width, frame.height});
    }
    if (const auto callback = layout::node_layout(id)) (*callback)(frame.width, frame.height);
    // As a desktop tree does, a canvas hears of each new size it is given.
    if (resized_canvas) post_event(id, ev::Resized{frame.width, frame.height});
}

// As the desktop tree answers: the delegate's baseline, else the widget's
// own for the kinds that align by their text.
std::optional<double> HeadlessTree::node_baseline(NodeId id, double width, double height) {
    const Node* found = live(id);
    if (!found) return std::nullopt;
    if (found->delegate) {
        const auto delegate = found->delegate;
        const std::vector<NodeId> children = found->children;
        HeadlessSubview subviews(*this, id);
        if (auto answer = delegate->baseline(subviews, children, width, height)) return answer;
    }
    const Node* shown = live(id);
    if (!shown || !shown->native || !shown->visible || !piece_has_baseline(shown->kind)) return std::nullopt;
    return shown->natural_baseline;
}

void HeadlessTree::layout_if_needed() {
    note("layout_if_needed");
    if (!std::exchange(m_layout_dirty, false)) return;
    for (NodeId window : std::vector<NodeId>(m_nodes.windows())) {
        if (const Node* root = live(window); root && root->frame) place_node(window, *root->frame);
    }
    // A window tells its size once it is first laid out, after what was
    // built in it before.
    for (NodeId window : std::vector<NodeId>(m_nodes.windows())) {
        Node* root = live(window);
        if (!root || !root->frame || !std::exchange(root->size_unreported, false)) continue;
        post_event(window, ev::ContentResized{root->frame->width, root->frame->height});
    }
}

void HeadlessTree::mark_needs_layout(NodeId) { note("mark_needs_layout"); m_layout_dirty = true; }

void HeadlessTree::request_layout() { note("request_layout"); m_layout_dirty = true; }

void HeadlessTree::mark_all_needs_layout() { note("mark_all_needs_layout"); m_layout_dirty = true; }

void HeadlessTree::set_viewport_size(double width, double height) {
    note("set_viewport_size");
    if (!m_nodes.windows().empty()) set_frame(m_nodes.windows().front(), {0, 0, width, height});
}

std::optional<Rect> HeadlessTree::frame(NodeId node_id) {
    note("frame");
    Node* found = live(node_id);
    return found ? found->frame : std::nullopt;
}

// The frames' origins summed from the node up to the ancestor; none when a
// node on the way has no frame or the ancestor is not one.
std::optional<ev::Point> HeadlessTree::offset_to_ancestor(NodeId node_id, NodeId ancestor) {
    note("offset_to_ancestor");
    ev::Point offset;
    for (Node* at = live(node_id); at && at->frame && at->parent; at = live(*at->parent)) {
        offset.x += at->frame->x;
        offset.y += at->frame->y;
        if (*at->parent == ancestor) return offset;
    }
    return std::nullopt;
}

} // namespace kuv::testing
