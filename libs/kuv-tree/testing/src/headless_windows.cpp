#include <kuv/base/panic.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/core/shown_windows.hpp>
#include <kuv/spec/link_target.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <algorithm>

namespace kuv::testing {

NodeId HeadlessTree::main_window() {
    note("main_window");
    if (m_nodes.windows().empty()) throw Panic("index out of range");
    return m_nodes.windows().front();
}

// The window has the description's size, its title bar and frame included,
// as GTK gives it; its content never less than its minimum.
WindowPresentation HeadlessTree::present_window(const AppConfig& description, std::uint8_t) {
    note("present_window");
    if (m_record->window_outcome == WindowOutcome::Unsupported) return {WindowOutcome::Unsupported, NodeId{}};
    const Size content = window_content(description.default_size, description.min_size);
    const NodeId root = add_root_window(content.width, content.height);
    live(root)->window_minimum = description.min_size;
    if (description.start_hidden) shown_windows::report(root, shown_windows::Shown::Hidden);
    return {m_record->window_outcome, root};
}

bool HeadlessTree::set_native_view(NodeId, NativeHandle, double, double) { note("set_native_view"); return false; }

void HeadlessTree::add_window(NodeId node_id, double width, double height) {
    note("add_window");
    if (m_nodes.is_window(node_id)) return;
    m_nodes.add_window(node_id);
    m_layout_dirty = true;
    // As on the desktop: a window registered before its size is known keeps the size it has.
    if (width > 0 && height > 0) take_window_size(node_id, width, height);
    take_waiting_focus();
}

void HeadlessTree::remove_window(NodeId node_id) { note("remove_window"); m_nodes.remove_window(node_id); }

void HeadlessTree::close_window(NodeId node_id) {
    note("close_window");
    m_nodes.close_window(node_id, [this](NodeId closed) { m_nodes.release(closed); });
}

// As the desktop tree notes it: a new size is laid out again.
void HeadlessTree::take_window_size(NodeId node_id, double width, double height) {
    const Node* found = live(node_id);
    if (!found || found->frame == Rect{0, 0, width, height}) return;
    set_frame(node_id, {0, 0, width, height});
    m_layout_dirty = true;
}

void HeadlessTree::note_window_size(NodeId node_id, double width, double height) {
    note("note_window_size");
    if (m_nodes.is_window(node_id)) take_window_size(node_id, width, height);
}

Size HeadlessTree::window_content(Size outer, std::optional<Size> minimum) const {
    const double frame = 2 * m_record->window_frame;
    Size content{std::max(outer.width - frame, 0.0), std::max(outer.height - frame - m_record->title_bar_height, 0.0)};
    if (minimum) {
        content.width = std::max(content.width, minimum->width);
        content.height = std::max(content.height, minimum->height);
    }
    return content;
}

void HeadlessTree::resize_window_by_user(NodeId window, Size outer) {
    Node* found = live(window);
    if (!found || !m_nodes.is_window(window)) return;
    report_content_size(window, window_content(outer, found->window_minimum));
}

// The content takes the size and the window tells it: a size told before
// the first layout is the one that layout would have told.
void HeadlessTree::report_content_size(NodeId window, Size content) {
    Node* found = live(window);
    if (!found) return;
    found->frame = Rect{0, 0, content.width, content.height};
    found->size_unreported = false;
    m_layout_dirty = true;
    post_event(window, ev::ContentResized{content.width, content.height});
}

// The content takes the size and the window tells it, as a toolkit's does
// at its next allocation: a size told earlier (the first layout's) must not
// outlast the resize.
void HeadlessTree::resize_window(NodeId node_id, double width, double height) {
    note("resize_window");
    if (live(node_id)) report_content_size(node_id, Size{width, height});
}

void HeadlessTree::set_window_state(NodeId node_id, WindowStateRequest request) {
    note("set_window_state");
    // The window takes the size, as a toolkit's does, and says so.
    if (const auto* size = std::get_if<WindowSizeRequest>(&request); size && live(node_id))
        report_content_size(node_id, Size{size->width, size->height});
    // As a toolkit's window is shown or hidden, and says so.
    if (const auto* flag = std::get_if<WindowFlagRequest>(&request);
        flag && flag->flag == WindowFlag::Visible && m_nodes.is_window(node_id))
        shown_windows::report(node_id, flag->on ? shown_windows::Shown::Shown : shown_windows::Shown::Hidden);
    // The window keeps its new least size, as its toolkit's does.
    if (const auto* minimum = std::get_if<WindowMinimumSizeRequest>(&request); minimum && m_nodes.is_window(node_id))
        live(node_id)->window_minimum = Size{minimum->width.value_or(0), minimum->height.value_or(0)};
    m_record->window_states.emplace_back(node_id, request);
}

void HeadlessTree::set_title(NodeId, std::string) { note("set_title"); }

void HeadlessTree::present_modal(NodeId) { note("present_modal"); }

void HeadlessTree::close_dialog(NodeId) { note("close_dialog"); }

void HeadlessTree::window_drag_region(NodeId, bool) { note("window_drag_region"); }

std::vector<AnyValue> HeadlessTree::screens() { note("screens"); return {}; }

void HeadlessTree::quit() { note("quit"); }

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

bool HeadlessTree::show_popover(NodeId, NodeId) { note("show_popover"); return false; }

void HeadlessTree::dismiss_popover(NodeId, NodeId content) { note("dismiss_popover"); m_nodes.release(content); }

void HeadlessTree::show_toast(NodeId, std::string) { note("show_toast"); }

void HeadlessTree::announce(std::string, std::uint8_t) { note("announce"); }

// As a desktop tree does, only links the program may open are opened.
void HeadlessTree::open_url(std::string url) {
    note("open_url");
    if (is_openable_link(url)) m_record->opened_urls.push_back(std::move(url));
}

void HeadlessTree::refresh_native(bool) { note("refresh_native"); }

void HeadlessTree::set_badge_count(std::optional<std::int64_t>) { note("set_badge_count"); }

void HeadlessTree::set_badge_progress(BadgeProgress) { note("set_badge_progress"); }

bool HeadlessTree::set_status_item(bool shown) {
    note("set_status_item");
    m_record->status_item_requests.push_back(shown);
    return shown && m_record->desktop_shows_status_items;
}

void HeadlessTree::update_status_item(AnyValue status_item) {
    note("update_status_item");
    if (const auto* items = status_item.get<std::vector<StatusItemSpec>>())
        m_record->status_item_updates.push_back(*items);
}

bool HeadlessTree::shows_dark() const {
    if (m_record->color_scheme == ColorScheme::FollowSystem) return m_record->system_dark;
    return m_record->color_scheme == ColorScheme::Dark;
}

bool HeadlessTree::is_dark() {
    note("is_dark");
    return shows_dark();
}

// The toolkit shows the built-in colours of its appearance.
Rgba HeadlessTree::role_color(PaletteRole role) {
    note("role_color");
    return ThemePalette::for_appearance(shows_dark()).color(role);
}

bool HeadlessTree::system_reduce_motion() { note("system_reduce_motion"); return m_record->system_reduce_motion; }

void HeadlessTree::set_color_scheme(ColorScheme scheme) { note("set_color_scheme"); m_record->color_scheme = scheme; }

double HeadlessTree::scale_factor() { note("scale_factor"); return m_record->text_scale; }

SupportLevel HeadlessTree::capability(Cap cap) {
    note("capability");
    const auto code = static_cast<std::uint16_t>(cap);
    return code < cap_count ? m_record->capabilities[code] : SupportLevel::Unsupported;
}

bool HeadlessTree::lifecycle_supported(LifecyclePhase phase) {
    note("lifecycle_supported");
    return phase != LifecyclePhase::WillEnterForeground && phase != LifecyclePhase::DidEnterBackground &&
           phase != LifecyclePhase::DidReceiveMemoryWarning;
}

} // namespace kuv::testing
