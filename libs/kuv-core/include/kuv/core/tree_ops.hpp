// Typed operations on the kernel's roles of the installed tree. Each is one
// guarded access (see tree_access.hpp) calling the named tree operations in a
// fixed order and followed by the pump epilogue, unless its comment says
// otherwise. Before a tree is installed every required operation panics with
// "kuv: no tree installed on this thread"; the `try_` forms answer none
// instead.
#pragma once

#include <kuv/core/input_tree.hpp>
#include <kuv/core/layout_tree.hpp>
#include <kuv/core/node_tree.hpp>
#include <kuv/core/window_tree.hpp>

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kuv::tree {

namespace detail {

// Whether a layout pass right after an update also measures the node again.
enum class LayoutReach : std::uint8_t { Tree, Node };

void send_update(NodeId node, BuiltinUpdate update, Relayout relayout);
void send_update_and_relayout(NodeId node, BuiltinUpdate update, LayoutReach reach);
void send_registered_update(NodeId node, AnyValue update, Relayout relayout);

} // namespace detail

// Structure and queries
void append_child(NodeId parent, NodeId child);
void detach(NodeId node);
void remove(NodeId node);             // detach, request layout
void remove_and_layout(NodeId node);  // detach, request layout, lay out
void set_children(NodeId node, std::vector<NodeId> children);
bool contains(NodeId node);
std::size_t child_count(NodeId node);
std::optional<NodeId> first_child(NodeId node);
std::optional<std::string> node_kind(NodeId node);
bool has_kind(NodeId node);
// The node's text; none also while the tree is in use.
std::optional<std::string> node_text(std::uint64_t packed_node);
bool toggle_visible(NodeId node);
// Hides or shows the sidebar of the split view the node holds; false when it holds none.
bool toggle_sidebar(NodeId node);
PointerDevice primary_input_kind();
std::optional<Rect> frame(NodeId node);
double first_child_bottom(NodeId node);
std::optional<Size> main_window_size();
std::optional<NativeHandle> native_view(NodeId node);
std::optional<NodeId> find_by_element_id(std::string_view element_id);
SupportLevel capability(Cap cap);
// The nearest ancestor handling the gesture and the node's offset in it.
std::pair<NodeId, ev::Point> gesture_ancestor(std::uint64_t packed_node, GestureKind gesture);

// Decoration, input and handlers
// Sends a built-in kind's update to the node: `tree::send(button,
// button_update::Enabled{false})`. A type outside the closed set does not
// compile; `relayout` marks the node for the next layout pass.
template <BuiltinUpdateValue Update>
void send(NodeId node, Update update, Relayout relayout = Relayout::No) {
    detail::send_update(node, BuiltinUpdate(std::move(update)), relayout);
}
// Sends the update, then lays the tree out at once.
template <BuiltinUpdateValue Update>
void send_and_relayout(NodeId node, Update update) {
    detail::send_update_and_relayout(node, BuiltinUpdate(std::move(update)), detail::LayoutReach::Tree);
}
// Also marks the node for layout first, so a node whose own size depends on
// the update (a cover being shown) is measured again in the pass.
template <BuiltinUpdateValue Update>
void send_and_relayout_subtree(NodeId node, Update update) {
    detail::send_update_and_relayout(node, BuiltinUpdate(std::move(update)), detail::LayoutReach::Node);
}
// Sends an update that the closed set cannot name, to a registered kind's
// renderer (or a record of a library above the render contract); a
// built-in update does not compile here, so it cannot bypass the renderers' visit.
template <class Update>
    requires(!BuiltinUpdateValue<Update> && !std::same_as<std::remove_cvref_t<Update>, AnyValue>)
void send_registered(NodeId node, Update update, Relayout relayout = Relayout::No) {
    detail::send_registered_update(node, AnyValue::make<Update>(std::move(update)), relayout);
}
// Types into a node: text fields and areas take the text as a value change;
// any other node gets a "kuv:synthesized-text" custom event.
void set_input_text(NodeId node, std::string text);
// Types the text into the node, then reports it as a text change.
void set_text_and_notify(NodeId node, std::string text);
void queue_redraw(NodeId node, AnyValue commands);
void set_accessibility(NodeId node, Accessibility record);
// The node's own layout direction, for its subtree; `Inherit` gives the
// subtree back to its ancestors' direction or the locale's.
void set_layout_direction(NodeId node, LayoutDirection direction);
bool is_rtl_at(NodeId node);
void set_element_id(NodeId node, std::string element_id);  // on the node's id host
void set_node_element_id(NodeId node, std::string element_id);
void mark_tweaked(NodeId node);
// No pump: the wrapper's mount goes on.
void copy_flag_from(NodeId node, NodeId source);
void link_id_host(NodeId node, NodeId host);
// Appends a handler; no pump (the caller pumps).
void set_event_handler(NodeId node, SharedEventHandler handler);
// The handlers of the node's wrapper ancestors, nearest first.
std::vector<std::pair<NodeId, SharedEventHandler>> handler_chain(NodeId node);
void set_input_value(NodeId node, std::string text);
void set_selected_index(NodeId node, std::optional<std::uint64_t> index);
void enable_gesture(NodeId node);  // the tap
bool scroll_to(NodeId node, const ScrollTarget& target, ScrollMotion motion = ScrollMotion::Animated);
void set_focused(NodeId node);
void set_secure(NodeId node, AnyValue entry_options);
void set_enabled(NodeId node, bool enabled);

// Appearance and capabilities
bool is_dark();
std::optional<bool> try_is_dark();
std::optional<ThemePalette> toolkit_palette();
std::optional<bool> system_reduce_motion();
std::optional<double> scale_factor();
void set_color_scheme(ColorScheme scheme);
bool lifecycle_supported(LifecyclePhase phase);

// Layout
void request_layout();
void layout_if_needed();
void relayout();
void mark_needs_layout(NodeId node);
void invalidate_layout(NodeId node);
bool invalidate_all_layout();  // optional access: false when the tree was not reachable
void set_viewport_size(double width, double height);

// Windows, dialogs and the application
NodeId main_window();
std::optional<NodeId> try_main_window();
WindowPresentation present_window(const AppConfig& description, std::uint8_t presentation);
void register_window(NodeId root);
void note_window_size(NodeId root, double width, double height);
void note_window_size_and_layout(NodeId root, double width, double height);
void resize_window(NodeId root, double width, double height);
void set_window_state(NodeId root, WindowStateRequest request);
void present_modal(NodeId node);
void close_dialog(NodeId node);
void remove_window(NodeId root);  // forget the window, then detach its root
void destroy_subtree(NodeId root);
void quit();
std::vector<AnyValue> monitors();
void present_dialog(std::uint64_t id, DialogRequest request);
void dismiss_dialog(std::uint64_t id);
bool set_status_item(bool shown);

} // namespace kuv::tree
