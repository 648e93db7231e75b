#include <kuv/base/panic.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/gesture/gesture.hpp>
#include <kuv/layout/layout.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/element-ids/element_id.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <algorithm>
#include <set>

namespace kuv::testing {

namespace {
constexpr std::size_t chain_limit = 16;
} // namespace

HeadlessTree::HeadlessTree(std::shared_ptr<Record> record) : m_record(std::move(record)) {
    m_record->capabilities.fill(SupportLevel::Unsupported);
}

HeadlessTree::~HeadlessTree() = default;

void HeadlessTree::note(std::string_view operation) {
    if (m_record->log_operations) m_record->operations.emplace_back(operation);
    release_orphans();
    if (m_record->on_operation) m_record->on_operation(operation);
}

HeadlessTree::Node* HeadlessTree::live(NodeId id) {
    if (id.index >= m_slots.size()) return nullptr;
    Slot& slot = m_slots[id.index];
    return slot.version == id.version ? slot.node.get() : nullptr;
}

const HeadlessTree::Node* HeadlessTree::node(NodeId id) const {
    return const_cast<HeadlessTree*>(this)->live(id);
}

bool HeadlessTree::is_window(NodeId id) const { return std::ranges::find(m_windows, id) != m_windows.end(); }

void HeadlessTree::release_orphans() {
    auto inbox = std::exchange(*m_orphan_inbox, {});
    for (NodeId id : inbox) {
        const Node* found = live(id);
        if (found && !found->parent && !is_window(id)) destroy(id);
    }
}

void HeadlessTree::unlink_from_parent(NodeId id, Node& child) {
    if (!child.parent) return;
    if (Node* parent = live(*child.parent)) std::erase(parent->children, id);
    child.parent.reset();
}

void HeadlessTree::destroy(NodeId id) {
    Node* found = live(id);
    if (!found) return;
    unlink_from_parent(id, *found);
    for (NodeId child : std::vector<NodeId>(found->children)) destroy(child);
    std::erase(m_windows, id);
    m_id_hosts.erase(id);
    m_id_links.erase(id);
    m_menus.erase(id);
    gesture::forget(id);
    forget_cells_of(id);
    Slot& slot = m_slots[id.index];
    auto released = std::move(slot.node);
    ++slot.version;
    m_free.push_back(id.index);
    ++m_record->released_nodes;
}

NodeId HeadlessTree::add_root_window(double width, double height) {
    NodeId root = create_node("kuv.container", AnyValue{}, std::make_shared<PassThroughDelegate>(), {}, true, false,
                              current_owner());
    add_window(root, width, height);
    set_frame(root, {0, 0, width, height});
    return root;
}

void HeadlessTree::set_frame(NodeId id, Rect frame) {
    if (Node* found = live(id)) found->frame = frame;
}

void HeadlessTree::inject(std::optional<NodeId> target, Event event) { event_sink(target, std::move(event)); }

// Structure

NodeId HeadlessTree::create_node(std::string_view kind, const AnyValue& props,
                                 std::shared_ptr<LayoutDelegate> delegate, const LayoutTraits& traits,
                                 bool create_native, bool, Owner owner) {
    note("create_node");
    std::uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(m_slots.size());
        m_slots.emplace_back();
    }
    Slot& slot = m_slots[index];
    ++slot.version;
    slot.node = std::make_unique<Node>();
    Node& created = *slot.node;
    created.kind = std::string(kind);
    created.props = props;
    created.delegate = std::move(delegate);
    created.traits = traits;
    created.owner = owner;
    created.native = create_native;
    const NodeId id{index, slot.version};
    on_cleanup(owner, [inbox = std::weak_ptr(m_orphan_inbox), id] {
        if (auto alive = inbox.lock()) alive->push_back(id);
    });
    return id;
}

void HeadlessTree::append_child(NodeId parent, NodeId child) {
    note("append_child");
    attach(parent, child, ~std::size_t{0});
}

bool HeadlessTree::move_child(NodeId child, NodeId new_parent) {
    note("move_child");
    Node* moved = live(child);
    if (!moved || !live(new_parent) || is_window(child)) return false;
    for (std::optional<NodeId> at = new_parent; at; at = live(*at)->parent) {
        if (*at == child) return false;
    }
    unlink_from_parent(child, *moved);
    moved->parent = new_parent;
    live(new_parent)->children.push_back(child);
    return true;
}

std::uint32_t HeadlessTree::unsupported_query() { note("unsupported_query"); return 0; }
bool HeadlessTree::supports_feature() { note("supports_feature"); return true; }
void HeadlessTree::release_natives(const std::vector<NodeId>&) { note("release_natives"); }
std::vector<NodeId> HeadlessTree::empty_list() { note("empty_list"); return {}; }

void HeadlessTree::insert_child(NodeId parent, NodeId child, std::size_t index) {
    note("insert_child");
    attach(parent, child, index);
}

void HeadlessTree::attach(NodeId parent, NodeId child, std::size_t index) {
    Node* container = live(parent);
    if (!container) throw Panic("attach to missing parent");
    Node* attached = live(child);
    if (!attached) return;
    unlink_from_parent(child, *attached);
    const auto at = std::min(index, container->children.size());
    container->children.insert(container->children.begin() + static_cast<std::ptrdiff_t>(at), child);
    attached->parent = parent;
    m_layout_dirty = true;
}

void HeadlessTree::set_children(NodeId node_id, std::vector<NodeId> children) {
    note("set_children");
    Node* container = live(node_id);
    if (!container || container->children == children) return;
    for (NodeId old : std::vector<NodeId>(container->children)) {
        if (Node* child = live(old)) child->parent.reset();
    }
    container->children.clear();
    for (NodeId child_id : children) {
        Node* child = live(child_id);
        if (!child) continue;
        unlink_from_parent(child_id, *child);
        child->parent = node_id;
        container->children.push_back(child_id);
    }
    m_layout_dirty = true;
}

void HeadlessTree::detach(NodeId node_id) {
    note("detach");
    Node* found = live(node_id);
    if (!found) return;
    unlink_from_parent(node_id, *found);
    if (!owner_is_alive(found->owner)) destroy(node_id);
}

bool HeadlessTree::contains(NodeId node_id) { note("contains"); return live(node_id) != nullptr; }

// Appearance

bool HeadlessTree::is_dark() {
    note("is_dark");
    return m_record->color_scheme == 2 ? m_record->system_dark : m_record->color_scheme == 1;
}
Rgba HeadlessTree::role_color(std::uint8_t) { note("role_color"); return {}; }
bool HeadlessTree::system_reduce_motion() { note("system_reduce_motion"); return m_record->system_reduce_motion; }
void HeadlessTree::set_color_scheme(std::uint8_t scheme) { note("set_color_scheme"); m_record->color_scheme = scheme; }
void HeadlessTree::set_badge_count(std::optional<std::int64_t>) { note("set_badge_count"); }

// Handlers, hosts and element identifiers

void HeadlessTree::set_event_handler(NodeId node_id, SharedEventHandler handler) {
    note("set_event_handler");
    if (Node* found = live(node_id)) found->handlers.push_back(std::move(handler));
}

std::vector<SharedEventHandler> HeadlessTree::event_handlers(NodeId node_id) {
    note("event_handlers");
    Node* found = live(node_id);
    return found ? found->handlers : std::vector<SharedEventHandler>{};
}

std::optional<NodeId> HeadlessTree::native_host(NodeId node_id) {
    note("native_host");
    NodeId at = node_id;
    for (std::size_t examined = 0; examined < chain_limit; ++examined) {
        Node* found = live(at);
        if (!found) return std::nullopt;
        if (found->native) return at;
        if (found->children.size() != 1) return std::nullopt;
        at = found->children.front();
    }
    return std::nullopt;
}

std::vector<NodeId> HeadlessTree::wrapper_chain(NodeId node_id) {
    note("wrapper_chain");
    std::vector<NodeId> chain;
    Node* found = live(node_id);
    std::optional<NodeId> parent = found ? found->parent : std::nullopt;
    while (parent && chain.size() < chain_limit) {
        Node* wrapper = live(*parent);
        if (!wrapper || wrapper->native || wrapper->children.size() != 1) break;
        chain.push_back(*parent);
        parent = wrapper->parent;
    }
    return chain;
}

std::optional<NodeId> HeadlessTree::gesture_target(NodeId node_id, std::uint8_t gesture) {
    note("gesture_target");
    std::optional<NodeId> at = node_id;
    for (std::size_t step = 0; at && step <= chain_limit; ++step) {
        Node* found = live(*at);
        if (!found) return std::nullopt;
        if (std::ranges::find(found->gestures, gesture) != found->gestures.end()) return at;
        auto link = m_id_links.find(*at);
        at = link == m_id_links.end() ? std::nullopt : std::optional(link->second);
    }
    return std::nullopt;
}

void HeadlessTree::link_id_host(NodeId node_id, NodeId other) {
    note("link_id_host");
    if (node_id != other) m_id_links[node_id] = other;
}

void HeadlessTree::set_id_host(NodeId node_id, NodeId host) {
    note("set_id_host");
    if (node_id == host) return;
    m_id_hosts[node_id] = host;
    m_id_links[host] = node_id;
}

NodeId HeadlessTree::id_host(NodeId node_id) {
    note("id_host");
    auto host = m_id_hosts.find(node_id);
    return host != m_id_hosts.end() && live(host->second) ? host->second : node_id;
}

void HeadlessTree::set_element_id(NodeId node_id, std::string element_id) {
    note("set_element_id");
    if (Node* found = live(node_id)) found->element_id = std::move(element_id);
}

std::vector<std::string> HeadlessTree::element_ids() {
    note("element_ids");
    std::set<std::string> names;
    for (const Slot& slot : m_slots) {
        if (slot.node && slot.node->element_id) names.emplace(element_id_base_name(*slot.node->element_id));
    }
    return {names.begin(), names.end()};
}

// Decoration

void HeadlessTree::set_text_style(NodeId, std::uint64_t) { note("set_text_style"); }
void HeadlessTree::copy_flag_from(NodeId, NodeId) { note("copy_flag_from"); }
void HeadlessTree::set_tooltip(NodeId, std::string) { note("set_tooltip"); }
std::uint32_t HeadlessTree::unsupported_query_2() { note("unsupported_query_2"); return 0; }
bool HeadlessTree::show_popover(NodeId, NodeId) { note("show_popover"); return false; }
void HeadlessTree::dismiss_popover(NodeId, NodeId content) { note("dismiss_popover"); destroy(content); }
void HeadlessTree::show_toast(NodeId, std::string) { note("show_toast"); }

void HeadlessTree::set_accessibility(NodeId node_id, AccessibilityRecord update) {
    note("set_accessibility");
    Node* found = live(node_id);
    if (!found) return;
    auto& record = found->accessibility;
    if (update.label) record.label = std::move(update.label);
    if (update.hint) record.hint = std::move(update.hint);
    if (update.value) record.value = std::move(update.value);
    if (update.hidden) record.hidden = update.hidden;
}

void HeadlessTree::announce(std::string, std::uint8_t) { note("announce"); }

void HeadlessTree::enable_gesture(NodeId node_id, std::uint8_t gesture) {
    note("enable_gesture");
    if (Node* found = live(node_id)) {
        found->gestures.push_back(gesture);
        gesture::enable(node_id, static_cast<GestureKind>(gesture), false);
    }
}

// Focus and input

void HeadlessTree::set_focused(NodeId node_id, bool focused) {
    note("set_focused");
    if (Node* found = live(node_id)) found->focused = focused;
}

void HeadlessTree::set_focusable(NodeId, bool) { note("set_focusable"); }

void HeadlessTree::set_focus_state(NodeId node_id, bool focused) {
    note("set_focus_state");
    if (Node* found = live(node_id)) found->focused = focused;
    note_focus_state(node_id, focused);
}

void HeadlessTree::set_selected_index(NodeId node_id, std::optional<std::uint64_t> index) {
    note("set_selected_index");
    if (Node* found = live(node_id)) found->selected = index;
}

void HeadlessTree::set_input_value(NodeId node_id, std::string text, double value) {
    note("set_input_value");
    if (Node* found = live(node_id)) {
        found->text = std::move(text);
        found->value = value;
    }
}

// Menus, toolbars, scrolling

void HeadlessTree::set_app_menu(AnyValue) { note("set_app_menu"); }
void HeadlessTree::context_menu(NodeId, AnyValue) { note("context_menu"); }
bool HeadlessTree::pack_header_items(NodeId, AnyValue) { note("pack_header_items"); return false; }
bool HeadlessTree::set_toolbar(NodeId, AnyValue) { note("set_toolbar"); return false; }
bool HeadlessTree::scroll_to(NodeId, AnyValue, bool) { note("scroll_to"); return false; }
bool HeadlessTree::scroll_reveal(NodeId, bool) { note("scroll_reveal"); return false; }

// Properties and presentation of a node

void HeadlessTree::apply_modifier(NodeId node_id, AnyValue modifier, bool needs_layout) {
    note("apply_modifier");
    if (!live(node_id)) return;
    m_record->modifiers.emplace_back(node_id, std::move(modifier));
    if (needs_layout) m_layout_dirty = true;
}

void HeadlessTree::queue_redraw(NodeId, AnyValue) { note("queue_redraw"); }
FrameCallbackHandle HeadlessTree::add_frame_callback(NodeId, FrameCallback) { note("add_frame_callback"); return {}; }
void HeadlessTree::set_animation(NodeId, std::optional<AnyValue>) { note("set_animation"); }
void HeadlessTree::set_opacity(NodeId, double) { note("set_opacity"); }
void HeadlessTree::set_transform(NodeId, AnyValue) { note("set_transform"); }
void HeadlessTree::set_selectable(NodeId, bool) { note("set_selectable"); }
void HeadlessTree::set_layout_direction(NodeId, std::uint8_t) { note("set_layout_direction"); }
bool HeadlessTree::is_rtl_at(NodeId) { note("is_rtl_at"); return false; }
double HeadlessTree::scale_factor() { note("scale_factor"); return m_record->text_scale; }
void HeadlessTree::set_secure(NodeId, AnyValue) { note("set_secure"); }
void HeadlessTree::set_cursor(NodeId, std::uint8_t) { note("set_cursor"); }
void HeadlessTree::window_drag_region(NodeId, bool) { note("window_drag_region"); }
void HeadlessTree::mark_tweaked(NodeId) { note("mark_tweaked"); }

// Layout

void HeadlessTree::mark_needs_layout(NodeId) { note("mark_needs_layout"); m_layout_dirty = true; }
void HeadlessTree::request_layout() { note("request_layout"); m_layout_dirty = true; }
void HeadlessTree::mark_all_needs_layout() { note("mark_all_needs_layout"); m_layout_dirty = true; }

void HeadlessTree::set_viewport_size(double width, double height) {
    note("set_viewport_size");
    if (!m_windows.empty()) set_frame(m_windows.front(), {0, 0, width, height});
}

void HeadlessTree::note_current_route(std::string) { note("note_current_route"); }

// Queries

std::size_t HeadlessTree::child_count(NodeId node_id) {
    note("child_count");
    Node* found = live(node_id);
    return found ? found->children.size() : 0;
}

std::optional<NodeId> HeadlessTree::first_child(NodeId node_id) {
    note("first_child");
    Node* found = live(node_id);
    if (!found || found->children.empty()) return std::nullopt;
    return found->children.front();
}

std::optional<NodeId> HeadlessTree::parent(NodeId node_id) {
    note("parent");
    Node* found = live(node_id);
    return found ? found->parent : std::nullopt;
}

std::optional<std::string> HeadlessTree::node_kind(NodeId node_id) {
    note("node_kind");
    Node* found = live(node_id);
    return found ? std::optional(found->kind) : std::nullopt;
}

std::optional<std::string> HeadlessTree::element_id(NodeId node_id) {
    note("element_id");
    Node* found = live(node_id);
    return found ? found->element_id : std::nullopt;
}

std::optional<NativeHandle> HeadlessTree::native_view(NodeId) { note("native_view"); return std::nullopt; }

std::optional<Rect> HeadlessTree::frame(NodeId node_id) {
    note("frame");
    Node* found = live(node_id);
    return found ? found->frame : std::nullopt;
}

AnyValue HeadlessTree::accessibility_state(NodeId) { note("accessibility_state"); return {}; }

std::optional<AccessibilityRecord> HeadlessTree::accessibility(NodeId node_id) {
    note("accessibility");
    Node* found = live(node_id);
    return found ? std::optional(found->accessibility) : std::nullopt;
}

AnyValue HeadlessTree::read_native_value(NodeId) { note("read_native_value"); return {}; }
AnyValue HeadlessTree::presentation_state(NodeId) { note("presentation_state"); return {}; }
std::vector<AnyValue> HeadlessTree::snapshot_elements() { note("snapshot_elements"); return {}; }

std::optional<NodeId> HeadlessTree::find_by_element_id(std::string_view element_id) {
    note("find_by_element_id");
    for (std::uint32_t index = 0; index < m_slots.size(); ++index) {
        const Slot& slot = m_slots[index];
        if (slot.node && slot.node->element_id == element_id) return NodeId{index, slot.version};
    }
    return std::nullopt;
}

bool HeadlessTree::toggle_sidebar(NodeId) { note("toggle_sidebar"); return false; }

// Native navigation, capture and images

bool HeadlessTree::native_back() { note("native_back"); return false; }
void HeadlessTree::refresh_native(bool) { note("refresh_native"); }
AnyValue HeadlessTree::capture_after_paint(std::optional<NodeId>, std::uint64_t) { note("capture_after_paint"); return {}; }
std::expected<Png, std::string> HeadlessTree::capture_window() { note("capture_window"); return std::unexpected("no window"); }
std::optional<AnyValue> HeadlessTree::native_pointer() { note("native_pointer"); return std::nullopt; }
std::expected<Png, std::string> HeadlessTree::capture_root_window() { note("capture_root_window"); return std::unexpected("no window"); }
void HeadlessTree::decode_image(std::uint64_t, std::uint64_t, std::vector<std::uint8_t>) { note("decode_image"); }
std::optional<AnyValue> HeadlessTree::image_info(std::uint64_t) { note("image_info"); return std::nullopt; }
std::uint8_t HeadlessTree::capability_level() { note("capability_level"); return 2; }
void HeadlessTree::encode_image(std::uint64_t, std::uint64_t, AnyValue) { note("encode_image"); }
std::vector<std::uint8_t> HeadlessTree::encode_formats() { note("encode_formats"); return m_record->canvas_formats; }
void HeadlessTree::release_image(std::uint64_t image) { note("release_image"); m_record->released_images.push_back(image); }
void HeadlessTree::render_image(std::uint64_t, std::uint64_t, AnyValue, double, double, double) { note("render_image"); }
void HeadlessTree::export_pdf(std::uint64_t, AnyValue, AnyValue) { note("export_pdf"); }
std::uint8_t HeadlessTree::snapshot_supported() { note("snapshot_supported"); return 2; }
std::vector<std::string> HeadlessTree::font_families() { note("font_families"); return {}; }
AnyValue HeadlessTree::text_metrics(AnyValue, std::string) { note("text_metrics"); return {}; }
bool HeadlessTree::transitions_settled() { note("transitions_settled"); return true; }

// Windows and the application

NodeId HeadlessTree::main_window() {
    note("main_window");
    if (m_windows.empty()) throw Panic("index out of range");
    return m_windows.front();
}

WindowPresentation HeadlessTree::present_window(AnyValue, std::uint8_t) {
    note("present_window");
    if (m_record->window_outcome == WindowOutcome::Unsupported) return {WindowOutcome::Unsupported, NodeId{}};
    return {m_record->window_outcome, add_root_window()};
}

bool HeadlessTree::set_native_view(NodeId, NativeHandle, double, double) { note("set_native_view"); return false; }

void HeadlessTree::close_window(NodeId node_id) {
    note("close_window");
    if (m_windows.size() > 1) std::erase(m_windows, node_id);
    if (!is_window(node_id)) destroy(node_id);
}

void HeadlessTree::note_window_size(NodeId node_id, double width, double height) {
    note("note_window_size");
    set_frame(node_id, {0, 0, width, height});
}

void HeadlessTree::resize_window(NodeId node_id, double width, double height) {
    note("resize_window");
    set_frame(node_id, {0, 0, width, height});
}

void HeadlessTree::add_window(NodeId node_id, double, double) {
    note("add_window");
    if (!is_window(node_id)) m_windows.push_back(node_id);
    m_layout_dirty = true;
}

void HeadlessTree::remove_window(NodeId node_id) { note("remove_window"); std::erase(m_windows, node_id); }
void HeadlessTree::close_dialog(NodeId) { note("close_dialog"); }
void HeadlessTree::quit() { note("quit"); }
void HeadlessTree::present_modal(NodeId) { note("present_modal"); }
void HeadlessTree::set_title(NodeId, std::string) { note("set_title"); }
void HeadlessTree::set_window_state(NodeId node_id, AnyValue request) {
    note("set_window_state");
    m_record->window_states.emplace_back(node_id, std::move(request));
}
void HeadlessTree::set_menu_bar(AnyValue) { note("set_menu_bar"); }
void HeadlessTree::update_status_item(AnyValue) { note("update_status_item"); }
void HeadlessTree::set_badge_progress(std::optional<double>) { note("set_badge_progress"); }
void HeadlessTree::noop_115() { note("noop_115"); }
void HeadlessTree::set_status_item(bool shown) { note("set_status_item"); m_record->status_item_requests.push_back(shown); }
std::optional<AnyValue> HeadlessTree::window_native(NodeId) { note("window_native"); return std::nullopt; }
std::vector<AnyValue> HeadlessTree::screens() { note("screens"); return {}; }
void HeadlessTree::noop_119() { note("noop_119"); }
std::expected<Png, std::string> HeadlessTree::capture_dialog(NodeId) { note("capture_dialog"); return std::unexpected("window is gone"); }

// Capabilities, visibility, lifecycle, dialogs, links

SupportLevel HeadlessTree::capability(Cap cap) {
    note("capability");
    const auto code = static_cast<std::uint16_t>(cap);
    return code < cap_count ? m_record->capabilities[code] : SupportLevel::Unsupported;
}

void HeadlessTree::watch_edge_overshoot(NodeId, NodeId) { note("watch_edge_overshoot"); }
void HeadlessTree::set_visible(NodeId, bool) { note("set_visible"); }

bool HeadlessTree::lifecycle_supported(std::uint8_t phase) {
    note("lifecycle_supported");
    // WillEnterForeground, DidEnterBackground, DidReceiveMemoryWarning
    return phase < 4 || phase > 6;
}

void HeadlessTree::present_dialog(std::uint64_t request, DialogRequest dialog) {
    note("present_dialog");
    m_record->dialogs.emplace_back(request, dialog);
    m_open_dialogs.insert_or_assign(request, std::move(dialog));
}

void HeadlessTree::cancel_dialog(std::uint64_t request) {
    note("cancel_dialog");
    m_record->cancelled_dialogs.push_back(request);
    if (m_open_dialogs.erase(request) > 0) post_event(std::nullopt, ev::DialogAnswered{request, dialog_result::Dismissed{}});
}

void HeadlessTree::open_url(std::string url) { note("open_url"); m_record->opened_urls.push_back(std::move(url)); }
std::uint8_t HeadlessTree::constant_128() { note("constant_128"); return 2; }
std::uint32_t HeadlessTree::touch_native(NodeId) { note("touch_native"); return 0; }
std::optional<AnyValue> HeadlessTree::none_handle() { note("none_handle"); return std::nullopt; }

void HeadlessTree::call_with_native(AnyValue, OnceFn<void(std::optional<NativeHandle>)> callback) {
    note("call_with_native");
    std::move(callback)(std::nullopt);
}

void HeadlessTree::noop_132() { note("noop_132"); }
void HeadlessTree::noop_133() { note("noop_133"); }

// Lists (the list simulator is in headless_lists.cpp)

void HeadlessTree::list_apply_row_changes(NodeId, AnyValue) { note("list_apply_row_changes"); }
void HeadlessTree::noop_148() { note("noop_148"); }
void HeadlessTree::noop_149() { note("noop_149"); }
std::uint32_t HeadlessTree::constant_150() { note("constant_150"); return 0; }
std::uint32_t HeadlessTree::constant_151() { note("constant_151"); return 0; }
bool HeadlessTree::constant_152() { note("constant_152"); return true; }

// Input areas, options, enabled state, drops, gestures

void HeadlessTree::hit_slop(NodeId, Insets) { note("hit_slop"); }
Insets HeadlessTree::hit_slop_of(NodeId) { note("hit_slop_of"); return {}; }
void HeadlessTree::set_node_option(NodeId node_id, std::uint8_t option) {
    note("set_node_option");
    gesture::set_pan_axis(node_id, option);
}

void HeadlessTree::set_enabled(NodeId node_id, bool enabled) {
    note("set_enabled");
    if (Node* found = live(node_id)) found->disabled = !enabled;
}

bool HeadlessTree::is_disabled(NodeId node_id) {
    note("is_disabled");
    for (Node* at = live(node_id); at; at = at->parent ? live(*at->parent) : nullptr) {
        if (at->disabled) return true;
    }
    return false;
}

std::optional<AnyValue> HeadlessTree::drop_target_of(NodeId) { note("drop_target_of"); return std::nullopt; }

std::optional<NodeId> HeadlessTree::gesture_ancestor(NodeId node_id, std::uint8_t gesture) {
    note("gesture_ancestor");
    Node* found = live(node_id);
    for (auto at = found ? found->parent : std::nullopt; at;) {
        Node* ancestor = live(*at);
        if (!ancestor) return std::nullopt;
        if (std::ranges::find(ancestor->gestures, gesture) != ancestor->gestures.end()) return at;
        at = ancestor->parent;
    }
    return std::nullopt;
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
void HeadlessTree::list_select_row(NodeId, std::optional<std::uint64_t>, std::uint64_t, std::uint8_t, std::uint8_t) { note("list_select_row"); }
void HeadlessTree::list_update_prop(NodeId, std::vector<std::uint64_t>) { note("list_update_prop"); }
void HeadlessTree::list_set_option(NodeId, std::uint8_t) { note("list_set_option"); }

void HeadlessTree::outline_select_row(NodeId, std::uint64_t) { note("outline_select_row"); }

// Drag and drop, menus on nodes

void HeadlessTree::set_drag_source(NodeId, std::shared_ptr<const PayloadProvider>) { note("set_drag_source"); }
void HeadlessTree::set_drop_target(NodeId, AnyValue) { note("set_drop_target"); }

void HeadlessTree::context_menu_fn(NodeId node_id, std::shared_ptr<const MenuBuilder> builder) {
    note("context_menu_fn");
    if (live(node_id)) m_menus[node_id] = std::move(builder);
}

void HeadlessTree::set_button_menu(NodeId node_id, std::shared_ptr<const MenuBuilder> callback) {
    note("set_button_menu");
    if (live(node_id)) m_menus[node_id] = std::move(callback);
}

std::shared_ptr<const MenuBuilder> HeadlessTree::menu_provider_at(NodeId node_id) {
    note("menu_provider_at");
    for (Node* at = live(node_id); at;) {
        if (auto menu = m_menus.find(node_id); menu != m_menus.end()) return menu->second;
        if (!at->parent) break;
        node_id = *at->parent;
        at = live(node_id);
    }
    return nullptr;
}

} // namespace kuv::testing
