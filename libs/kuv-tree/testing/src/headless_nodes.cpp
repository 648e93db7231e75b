/*
 * Keeps a tree of nodes in memory for tests and answers questions about it with no real widgets
 * behind it. Operations first note their own name, then look the node up with live or pass the
 * request on to m_nodes, which holds the nodes and their links. An unknown node typically makes a
 * call do nothing or answer empty. A built-in update goes two ways: into what the node shows, and
 * into m_record, which keeps what was sent. Changes that affect layout here only set
 * m_layout_dirty.
 */
#include <kuv/tree/node_directions.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <kuv/spec/navigation_props.hpp>
#include <kuv/spec/node_transform.hpp>
#include <kuv/spec/piece_kind.hpp>


namespace kuv::testing {

NodeId HeadlessTree::create_node(std::string_view kind, const AnyValue& props,
                                 std::shared_ptr<LayoutDelegate> delegate, const LayoutTraits& traits,
                                 NativeView native, MeasureBoundary boundary, Owner owner) {
    note("create_node");
    auto created = std::make_unique<Node>();
    created->kind = std::string(kind);
    created->props = props;
    created->delegate = std::move(delegate);
    created->traits = traits;
    created->owner = owner;
    // A node without a native view of its own is a wrapper: read_native_value answers empty for
    // it, and opacity set on it goes to its host.
    created->native = native == NativeView::Own;
    created->layout_boundary = boundary == MeasureBoundary::Stops;
    // Needs the kind and props set above, since show_props matches on both to choose what the
    // control shows. It and record_props must also run before the insert, which moves created away
    // and leaves it null.
    show_props(*created);
    record_props(*created, props);
    return m_nodes.insert(std::move(created));
}

void HeadlessTree::append_child(NodeId parent, NodeId child) {
    note("append_child");
    // All bits set gives the largest std::size_t, passed where insert_child passes a real
    // position.
    attach(parent, child, ~std::size_t{0});
}

bool HeadlessTree::move_child(NodeId child, NodeId new_parent) {
    note("move_child");
    if (!m_nodes.may_move(child, new_parent)) return false;
    // A child already under new_parent keeps its place among its siblings, and the call still
    // returns true: the result says that the move is allowed, not that anything changed.
    if (m_nodes.parent_of(child) != new_parent) attach(new_parent, child, ~std::size_t{0});
    return true;
}

void HeadlessTree::insert_child(NodeId parent, NodeId child, std::size_t index) {
    note("insert_child");
    attach(parent, child, index);
}

void HeadlessTree::set_children(NodeId node_id, std::vector<NodeId> children) {
    note("set_children");
    // A refused replacement leaves the layout flag, the orphans and the waiting focus untouched.
    if (!m_nodes.replace_children(node_id, children)) return;
    m_layout_dirty = true;
    // Which nodes are orphans is known only once the new links stand, so this follows the
    // replacement.
    m_nodes.release_orphans();
    take_waiting_focus();
}

void HeadlessTree::detach(NodeId node_id) {
    note("detach");
    const Node* found = live(node_id);
    if (!found) return;
    // Done while the node still has its parent link, which unlink removes.
    leave_stack(node_id);
    m_nodes.unlink(node_id);
    // found is read after the unlink, so unlink must leave the node itself alive. A detached node
    // whose owner lives is kept and can be attached again; one whose owner is gone is released
    // here.
    if (!owner_is_alive(found->owner)) m_nodes.release(node_id);
}

bool HeadlessTree::contains(NodeId node_id) { note("contains"); return m_nodes.contains(node_id); }

void HeadlessTree::set_event_handler(NodeId node_id, SharedEventHandler handler) {
    note("set_event_handler");
    // Handlers add up: a second call keeps the first handler and puts the new one after it.
    if (Node* found = live(node_id)) found->handlers.push_back(std::move(handler));
}

std::vector<SharedEventHandler> HeadlessTree::event_handlers(NodeId node_id) {
    note("event_handlers");
    Node* found = live(node_id);
    // The list is returned by value, so a handler that adds another handler to the node does not
    // disturb the list its caller is walking.
    return found ? found->handlers : std::vector<SharedEventHandler>{};
}

std::optional<NodeId> HeadlessTree::native_host(NodeId node_id) {
    note("native_host");
    return m_nodes.native_host(node_id);
}

std::vector<NodeId> HeadlessTree::wrapper_chain(NodeId node_id) {
    note("wrapper_chain");
    return m_nodes.wrapper_chain(node_id);
}

void HeadlessTree::link_id_host(NodeId node_id, NodeId other) {
    note("link_id_host");
    m_nodes.link_id_host(node_id, other);
}

void HeadlessTree::set_id_host(NodeId node_id, NodeId host) {
    note("set_id_host");
    m_nodes.set_id_host(node_id, host);
}

NodeId HeadlessTree::id_host(NodeId node_id) {
    note("id_host");
    return m_nodes.id_host(node_id);
}

void HeadlessTree::set_element_id(NodeId node_id, std::string element_id) {
    note("set_element_id");
    Node* found = live(node_id);
    if (!found) return;
    // The id goes to three places: the names behind element_ids, the node, and the identifier in
    // its accessibility. The first two take it before the last one moves the string away.
    m_element_id_names.add(element_id);
    found->element_id = element_id;
    Accessibility identified;
    identified.identifier = std::move(element_id);
    found->accessibility.merge(identified);
}

std::vector<std::string> HeadlessTree::element_ids() {
    note("element_ids");
    return m_element_id_names.sorted();
}

std::vector<std::string> HeadlessTree::mounted_element_ids() {
    note("mounted_element_ids");
    // held_cells tells which list or outline shows a cell, a tie that parent links do not carry.
    return m_nodes.mounted_element_ids(held_cells());
}

void HeadlessTree::set_accessibility(NodeId node_id, Accessibility update) {
    note("set_accessibility");
    Node* found = live(node_id);
    if (!found) return;
    found->accessibility.merge(update);
    // Comes after the merge, so that it sees the combined accessibility and not just this update.
    adopt_canvas_text(*found);
}

void HeadlessTree::apply_update(NodeId node_id, const BuiltinUpdate& update, Relayout relayout) {
    note("apply_update");
    Node* found = live(node_id);
    if (!found) return;
    // The qualifier is needed: inside the class, the bare name would find the member
    // record_update, which takes other arguments.
    kuv::record_update(*found, update);
    show_update(node_id, update);
    // The visit unwraps the variant, so the record holds the alternative itself. A label change,
    // for example, is read back as a LabelUpdate, not as a BuiltinUpdate.
    record_update(node_id, std::visit([]<class Update>(const Update& sent) { return AnyValue::make<Update>(sent); }, update),
                  relayout);
}

void HeadlessTree::apply_registered_update(NodeId node_id, AnyValue update, Relayout relayout) {
    note("apply_registered_update");
    // Unlike apply_update, this changes nothing the node shows; the update is only recorded.
    if (live(node_id)) record_update(node_id, std::move(update), relayout);
}

void HeadlessTree::record_update(NodeId node_id, AnyValue update, Relayout relayout) {
    // modifiers and modifier_layouts grow in step: entry n of one belongs to entry n of the other,
    // so both must be pushed together. Callers check that the node is live first.
    m_record->modifiers.emplace_back(node_id, std::move(update));
    m_record->modifier_layouts.push_back(relayout == Relayout::Yes);
    if (relayout == Relayout::Yes) m_layout_dirty = true;
}

void HeadlessTree::set_tooltip(NodeId node_id, std::string text) {
    note("set_tooltip");
    m_nodes.record_tooltip(node_id, std::move(text));
}

void HeadlessTree::queue_redraw(NodeId node_id, AnyValue commands) {
    note("queue_redraw");
    if (live(node_id)) m_record->redraws.emplace_back(node_id, std::move(commands));
}

// The callback is dropped and never runs; the caller gets a default handle.
FrameCallbackHandle HeadlessTree::add_frame_callback(NodeId, FrameCallback) { note("add_frame_callback"); return {}; }

void HeadlessTree::set_animation(NodeId, std::optional<AnyValue>) { note("set_animation"); }

void HeadlessTree::set_opacity(NodeId node_id, double opacity) {
    note("set_opacity");
    // Opacity set on a wrapper lands on the node whose widget draws it, which is where
    // presentation_state reads it.
    if (const auto host = m_nodes.native_host(node_id)) live(*host)->opacity = opacity;
}

void HeadlessTree::set_transform(NodeId node_id, AnyValue transform) {
    note("set_transform");
    Node* found = live(node_id);
    const auto* given = transform.get<NodeTransform>();
    // Only a node with its own native view takes a transform; a wrapper does not pass it to its
    // host. Of the transform just the translation is kept, and a value of another type is ignored.
    if (found && found->native && given) found->translation = {given->translation_x, given->translation_y};
}

void HeadlessTree::set_selectable(NodeId, bool) { note("set_selectable"); }

void HeadlessTree::mark_tweaked(NodeId node_id) {
    note("mark_tweaked");
    m_nodes.mark_tweaked(node_id);
}

void HeadlessTree::set_text_style(NodeId node_id, std::uint64_t packed) {
    note("set_text_style");
    m_nodes.set_text_style(node_id, packed);
}

void HeadlessTree::copy_flag_from(NodeId node_id, NodeId source) {
    note("copy_flag_from");
    m_nodes.copy_flag_from(node_id, source);
}

void HeadlessTree::set_layout_direction(NodeId node_id, LayoutDirection direction) {
    note("set_layout_direction");
    if (set_own_direction(m_nodes, node_id, direction)) m_layout_dirty = true;
}

// The headless tree's default is left to right, whatever the locale.
bool HeadlessTree::is_rtl_at(NodeId node_id) {
    note("is_rtl_at");
    // The qualifier picks the free function over this member. The cells are passed so that the
    // search for a direction can go from a cell to the list or outline showing it.
    return kuv::is_rtl_at(m_nodes, node_id, held_cells(), false);
}

void HeadlessTree::set_secure(NodeId id, AnyValue entry_options) {
    note("set_secure");
    // Shown first because the next line moves the options away. They are recorded even when the
    // node has no text control to show them on.
    show_entry_options(id, entry_options);
    m_record->entry_options.emplace_back(id, std::move(entry_options));
}

void HeadlessTree::set_cursor(NodeId, std::uint8_t) { note("set_cursor"); }

// As on GTK, the widgets that show the node are hidden: a wrapper's are
// those of the nodes it holds.
void HeadlessTree::set_visible(NodeId node_id, bool visible) {
    note("set_visible");
    // A wrapper can have several native roots, and each gets the flag; set_hidden then keeps the
    // wish on the node itself.
    for (const NodeId shown : m_nodes.native_roots(node_id)) live(shown)->visible = visible;
    m_nodes.set_hidden(node_id, !visible);
    m_layout_dirty = true;
}

bool HeadlessTree::toggle_visible(NodeId node_id) {
    note("toggle_visible");
    Node* shown = shown_by(node_id);
    // False can mean either that the widget is now hidden or that no widget shows the node.
    if (!shown) return false;
    shown->visible = !shown->visible;
    return shown->visible;
}

void HeadlessTree::watch_edge_overshoot(NodeId, NodeId) { note("watch_edge_overshoot"); }

// As on GTK, only a split navigation host without tabs has a sidebar to hide.
bool HeadlessTree::toggle_sidebar(NodeId node_id) {
    note("toggle_sidebar");
    Node* found = live(node_id);
    if (!found || !found->split) return false;
    toggle_split_sidebar(*found->split);
    // Follows the toggle because the pages are sized from the split state it changes.
    size_split_pages(*found);
    return true;
}

std::size_t HeadlessTree::child_count(NodeId node_id) {
    note("child_count");
    return m_nodes.child_count(node_id);
}

std::optional<NodeId> HeadlessTree::first_child(NodeId node_id) {
    note("first_child");
    return m_nodes.first_child(node_id);
}

std::optional<NodeId> HeadlessTree::parent(NodeId node_id) {
    note("parent");
    return m_nodes.parent_of(node_id);
}

std::optional<std::string> HeadlessTree::node_kind(NodeId node_id) {
    note("node_kind");
    Node* found = live(node_id);
    return found ? std::optional(found->kind) : std::nullopt;
}

std::optional<std::string> HeadlessTree::element_id(NodeId node_id) {
    note("element_id");
    Node* found = live(node_id);
    // element_id is itself optional, so an empty answer means either an unknown node or one never
    // given an id.
    return found ? found->element_id : std::nullopt;
}

// As GTK reads text only from labels, buttons and text entries, a built-in
// control of another widget has none. A container has none either unless a
// test gave it one: the framework's tests use containers as plain elements
// with a text, which no widget would show.
std::optional<std::string> HeadlessTree::node_text(NodeId node_id) {
    note("node_text");
    Node* found = live(node_id);
    if (!found) return std::nullopt;
    switch (piece_kind_of(found->kind)) {
    case PieceKind::Label:
    case PieceKind::Button:
    case PieceKind::TextField:
    case PieceKind::TextArea:
    case PieceKind::Other: return found->text;
    // An empty text counts as no text here, while an empty label above still answers with an empty
    // string.
    case PieceKind::Container: return found->text.empty() ? std::nullopt : std::optional(found->text);
    case PieceKind::Canvas: return found->text;
    default: return std::nullopt;
    }
}

std::optional<NativeHandle> HeadlessTree::native_view(NodeId) { note("native_view"); return std::nullopt; }

std::optional<Accessibility> HeadlessTree::accessibility(NodeId node_id) {
    note("accessibility");
    Node* found = live(node_id);
    return found ? std::optional(found->accessibility) : std::nullopt;
}

std::optional<NodeId> HeadlessTree::find_by_element_id(std::string_view element_id) {
    note("find_by_element_id");
    return m_nodes.find_by_element_id(element_id, held_cells());
}

} // namespace kuv::testing
