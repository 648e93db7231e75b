/*
 * Keeps the headless tree's nodes and the record that tests read. Operations pass through note,
 * which logs them, releases orphaned nodes and then calls the test's hook. A released node ends in
 * forget, which drops its menus and cells and counts it.
 */
#include <kuv/core/pump.hpp>
#include <kuv/core/shown_windows.hpp>
#include <kuv/layout/layout.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <algorithm>

namespace kuv::testing {

HeadlessTree::HeadlessTree(std::shared_ptr<Record> record)
    : m_record(std::move(record)), m_nodes([this](NodeId id, NodeRecord&) { forget(id); }) {
    // Overwrites what the record held, so a test sets its capabilities after building the tree.
    m_record->capabilities.fill(SupportLevel::Unsupported);
}

HeadlessTree::~HeadlessTree() = default;

void HeadlessTree::note(std::string_view operation) {
    if (m_record->log_operations) m_record->operations.emplace_back(operation);
    // Orphans go before the hook runs, so it sees their release already counted.
    m_nodes.release_orphans();
    if (m_record->on_operation) m_record->on_operation(operation);
}

const HeadlessTree::Node* HeadlessTree::node(NodeId id) const { return m_nodes.find_as<Node>(id); }

void HeadlessTree::forget(NodeId id) {
    m_menus.erase(id);
    forget_cells_of(id);
    ++m_record->released_nodes;
}

void HeadlessTree::attach(NodeId parent, NodeId child, std::size_t index) {
    // A refused attach changes nothing further: no layout, page push or focus follows.
    if (!m_nodes.attach(parent, child, index)) return;
    // As the GTK tree disables the widgets joining below a disabled node.
    if (m_nodes.disabled_without_widget_above(child))
        for (const NodeId shown : m_nodes.native_roots(child)) show_enabled(shown, false);
    m_layout_dirty = true;
    push_stack_page(parent, child);
    take_waiting_focus();
}

NodeId HeadlessTree::add_root_window(double width, double height) {
    NodeId root = create_node("kuv.container", AnyValue{}, std::make_shared<WindowRootDelegate>(), {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes,
                              current_owner());
    add_window(root, width, height);
    // add_window set the frame without posting an event; report_content_size clears this mark when
    // it posts one.
    live(root)->size_unreported = true;
    // A headless window is on screen from the start.
    shown_windows::report(root, shown_windows::Shown::Shown);
    return root;
}

// Leaves m_layout_dirty alone; take_window_size sets it itself.
void HeadlessTree::set_frame(NodeId id, Rect frame) {
    if (Node* found = live(id)) found->frame = frame;
}

void HeadlessTree::inject(std::optional<NodeId> target, Event event) { event_sink(target, std::move(event)); }

} // namespace kuv::testing
