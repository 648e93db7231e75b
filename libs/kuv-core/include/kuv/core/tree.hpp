// The interface of the installed UI tree of one thread.
//
// Every piece creates, attaches, updates and queries its nodes through it,
// and the runtime pumps events, layout, windows, menus and capture through
// it. The operations are declared in their slot order, which callers and
// implementations share. Operations run on the installing thread only, one
// at a time: the framework holds the tree exclusively for each call, so an
// implementation never calls back into the framework's tree accessors.
// Operations on a stale key do not fail: queries answer none, 0 or false and
// changes are ignored (except where a contract says it panics).
#pragma once

#include <kuv/base/once_fn.hpp>
#include <kuv/core/tree_types.hpp>
#include <kuv/reactive/owner.hpp>

#include <cstddef>
#include <expected>
#include <string_view>
#include <vector>

namespace kuv {

using Png = std::vector<std::uint8_t>;

// Sets out what a UI backend has to implement so that the framework can build, lay out and query a
// hierarchy of nodes addressed by NodeId. create_node makes a node, the structural calls place it,
// and the property, layout and query calls then work on its key. Work that outlasts a call is tied
// together by a request number, as for dialogs, or by a shared driver or builder, as for lists,
// outlines and menus. AnyValue arguments hide their type from the compiler, so caller and
// implementation must agree on what each one holds. The operations are positional: inserting,
// removing or reordering one shifts the slots after it.
class Tree {
public:
    // Virtual so that deleting an implementation through a Tree pointer runs its own destructor.
    // It is not counted in the slot numbers, which start at 0 with create_node.
    virtual ~Tree() = default;

    // Structure (0-10)
    virtual NodeId create_node(std::string_view kind, const AnyValue& props, std::shared_ptr<LayoutDelegate> delegate,
                               const LayoutTraits& traits, bool create_native, bool layout_boundary, Owner owner) = 0;
    // create_node takes no parent, so a new node joins the hierarchy through a separate call such
    // as this one or insert_child.
    virtual void append_child(NodeId parent, NodeId child) = 0;
    virtual bool move_child(NodeId child, NodeId new_parent) = 0;
    virtual std::uint32_t unsupported_query() = 0;
    virtual bool supports_feature() = 0;
    virtual void release_natives(const std::vector<NodeId>& nodes) = 0;
    virtual std::vector<NodeId> empty_list() = 0;
    // Answers nothing, unlike move_child, so the caller cannot learn from the call whether the
    // change was ignored, for example because of a stale key.
    virtual void insert_child(NodeId parent, NodeId child, std::size_t index) = 0;
    virtual void set_children(NodeId node, std::vector<NodeId> children) = 0;
    virtual void detach(NodeId node) = 0;
    // Tells a live key from a stale one. That matters before the void operations, which ignore a
    // stale key without reporting it.
    virtual bool contains(NodeId node) = 0;

    // Appearance (11-15)
    virtual bool is_dark() = 0;
    virtual Rgba role_color(std::uint8_t role) = 0;
    virtual bool system_reduce_motion() = 0;
    virtual void set_color_scheme(std::uint8_t scheme) = 0;  // 0 light, 1 dark, 2 follow the system
    // None and a count of 0 are different arguments, so an implementation has to treat them as
    // separate cases.
    virtual void set_badge_count(std::optional<std::int64_t> count) = 0;

    // Handlers, hosts and element identifiers (16-25)
    virtual void set_event_handler(NodeId node, SharedEventHandler handler) = 0;  // appends
    // The list is returned by value and the handlers are shared, so they can be run after this
    // call has released the tree. Handlers that use the tree need that, because it is held
    // exclusively during the call. Two set_event_handler calls on one node leave two entries here,
    // and no operation in this interface removes a single handler.
    virtual std::vector<SharedEventHandler> event_handlers(NodeId node) = 0;     // registration order
    virtual std::optional<NodeId> native_host(NodeId node) = 0;
    // A result of 16 entries may be cut short: with 20 wrappers around the node, the four
    // outermost are missing. Code that needs the outermost wrapper cannot rely on the last entry
    // in that case.
    virtual std::vector<NodeId> wrapper_chain(NodeId node) = 0;  // nearest first, at most 16
    virtual std::optional<NodeId> gesture_target(NodeId node, std::uint8_t gesture) = 0;
    virtual void link_id_host(NodeId node, NodeId other) = 0;
    virtual void set_id_host(NodeId node, NodeId host) = 0;
    virtual NodeId id_host(NodeId node) = 0;
    virtual void set_element_id(NodeId node, std::string element_id) = 0;
    virtual std::vector<std::string> element_ids() = 0;

    // Decoration (26-35)
    virtual void set_text_style(NodeId node, std::uint64_t packed_style) = 0;
    virtual void copy_flag_from(NodeId node, NodeId source) = 0;
    virtual void set_tooltip(NodeId node, std::string text) = 0;
    virtual std::uint32_t unsupported_query_2() = 0;
    virtual bool show_popover(NodeId anchor, NodeId content) = 0;
    virtual void dismiss_popover(NodeId anchor, NodeId content) = 0;
    virtual void show_toast(NodeId node, std::string text) = 0;
    virtual void set_accessibility(NodeId node, AccessibilityRecord update) = 0;
    virtual void announce(std::string text, std::uint8_t priority) = 0;
    virtual void enable_gesture(NodeId node, std::uint8_t gesture) = 0;

    // Focus and input (36-40)
    virtual void set_focused(NodeId node, bool focused) = 0;
    virtual void set_focusable(NodeId node, bool focusable) = 0;
    // Has the same parameters as set_focused, so calling the wrong one of the two compiles without
    // complaint.
    virtual void set_focus_state(NodeId node, bool focused) = 0;
    // None is distinct from index 0 and must not be folded into it.
    virtual void set_selected_index(NodeId node, std::optional<std::uint64_t> index) = 0;
    virtual void set_input_value(NodeId node, std::string text, double value) = 0;

    // Menus, toolbars, scrolling (41-46)
    virtual void set_app_menu(AnyValue menu_items) = 0;
    virtual void context_menu(NodeId node, AnyValue menu_items) = 0;
    virtual bool pack_header_items(NodeId node, AnyValue header_items) = 0;
    virtual bool set_toolbar(NodeId node, AnyValue toolbar) = 0;
    virtual bool scroll_to(NodeId node, AnyValue target, bool animated) = 0;
    virtual bool scroll_reveal(NodeId node, bool animated) = 0;

    // Properties and presentation of a node (47-60)
    virtual void apply_modifier(NodeId node, AnyValue modifier, bool needs_layout) = 0;
    virtual void queue_redraw(NodeId node, AnyValue commands) = 0;
    virtual FrameCallbackHandle add_frame_callback(NodeId node, FrameCallback callback) = 0;
    virtual void set_animation(NodeId node, std::optional<AnyValue> animation) = 0;
    virtual void set_opacity(NodeId node, double opacity) = 0;
    virtual void set_transform(NodeId node, AnyValue transform) = 0;
    virtual void set_selectable(NodeId node, bool selectable) = 0;
    virtual void set_layout_direction(NodeId node, std::uint8_t direction) = 0;  // 0 ltr, 1 rtl, 2 inherit
    // Answers a plain bool, while set_layout_direction also accepts 2 for inherit. For a node set
    // to 2, the answer therefore has to be resolved from beyond the node's own setting.
    virtual bool is_rtl_at(NodeId node) = 0;
    virtual double scale_factor() = 0;
    virtual void set_secure(NodeId node, AnyValue entry_options) = 0;
    virtual void set_cursor(NodeId node, std::uint8_t cursor) = 0;
    virtual void window_drag_region(NodeId node, bool is_region) = 0;
    virtual void mark_tweaked(NodeId node) = 0;

    // Layout (61-66)
    virtual void mark_needs_layout(NodeId node) = 0;
    virtual void request_layout() = 0;
    virtual void mark_all_needs_layout() = 0;
    virtual void layout_if_needed() = 0;
    virtual void set_viewport_size(double width, double height) = 0;
    virtual void note_current_route(std::string route) = 0;

    // Queries (67-80)
    virtual std::size_t child_count(NodeId node) = 0;
    virtual std::optional<NodeId> first_child(NodeId node) = 0;
    virtual std::optional<NodeId> parent(NodeId node) = 0;
    virtual std::optional<std::string> node_kind(NodeId node) = 0;
    virtual std::optional<std::string> element_id(NodeId node) = 0;
    virtual std::optional<NativeHandle> native_view(NodeId node) = 0;
    // None means there is no frame to report, which differs from a rectangle of zero size.
    virtual std::optional<Rect> frame(NodeId node) = 0;
    virtual AnyValue accessibility_state(NodeId node) = 0;
    // A record may come back without a useful label. tree::accessibility_snapshot is the query
    // that promises a label that is not empty, so callers here check it themselves.
    virtual std::optional<AccessibilityRecord> accessibility(NodeId node) = 0;
    virtual AnyValue read_native_value(NodeId node) = 0;
    virtual AnyValue presentation_state(NodeId node) = 0;
    virtual std::vector<AnyValue> snapshot_elements() = 0;
    virtual std::optional<NodeId> find_by_element_id(std::string_view element_id) = 0;
    virtual bool toggle_sidebar(NodeId node) = 0;

    // Native navigation, capture and images (81-98)
    virtual bool native_back() = 0;
    virtual void refresh_native(bool can_go_back) = 0;
    virtual AnyValue capture_after_paint(std::optional<NodeId> window, std::uint64_t capture) = 0;
    // A failure comes back as a message in the error side of the result, so callers test the
    // result before using the bytes.
    virtual std::expected<Png, std::string> capture_window() = 0;
    virtual std::optional<AnyValue> native_pointer() = 0;
    virtual std::expected<Png, std::string> capture_root_window() = 0;
    // The request number and the image number have the same type, so swapping them compiles. The
    // call returns nothing, so neither the decoded image nor a failure can be read from it.
    virtual void decode_image(std::uint64_t request, std::uint64_t image, std::vector<std::uint8_t> bytes) = 0;
    virtual std::optional<AnyValue> image_info(std::uint64_t image) = 0;
    virtual std::uint8_t capability_level() = 0;
    virtual void encode_image(std::uint64_t request, std::uint64_t image, AnyValue options) = 0;
    virtual std::vector<std::uint8_t> encode_formats() = 0;
    virtual void release_image(std::uint64_t image) = 0;
    virtual void render_image(std::uint64_t request, std::uint64_t image, AnyValue operations, double width,
                              double height, double scale) = 0;
    virtual void export_pdf(std::uint64_t request, AnyValue pages, AnyValue metadata) = 0;
    virtual std::uint8_t snapshot_supported() = 0;
    virtual std::vector<std::string> font_families() = 0;
    virtual AnyValue text_metrics(AnyValue style, std::string text) = 0;
    virtual bool transitions_settled() = 0;

    // Windows and the application (99-120)
    virtual NodeId main_window() = 0;  // panics without a window
    virtual WindowPresentation present_window(AnyValue description, std::uint8_t presentation) = 0;
    virtual bool set_native_view(NodeId node, NativeHandle view, double width, double height) = 0;
    virtual void close_window(NodeId node) = 0;
    virtual void note_window_size(NodeId node, double width, double height) = 0;
    virtual void resize_window(NodeId node, double width, double height) = 0;
    // Shares its parameter list with note_window_size and resize_window, so the compiler does not
    // catch one being used in place of another.
    virtual void add_window(NodeId node, double width, double height) = 0;
    virtual void remove_window(NodeId node) = 0;
    virtual void close_dialog(NodeId node) = 0;
    virtual void quit() = 0;
    virtual void present_modal(NodeId node) = 0;
    virtual void set_title(NodeId node, std::string title) = 0;
    virtual void set_window_state(NodeId node, AnyValue request) = 0;
    virtual void set_menu_bar(AnyValue menu_bar) = 0;
    virtual void update_status_item(AnyValue status_item) = 0;
    virtual void set_badge_progress(std::optional<double> progress) = 0;
    // Holds its place in the slot order. The number in the name is the slot: this section starts
    // at 99, and the seventeenth entry is 115. Removing it would move the operations after it down
    // by one.
    virtual void noop_115() = 0;
    virtual void set_status_item(bool shown) = 0;
    virtual std::optional<AnyValue> window_native(NodeId node) = 0;
    virtual std::vector<AnyValue> screens() = 0;
    virtual void noop_119() = 0;
    virtual std::expected<Png, std::string> capture_dialog(NodeId node) = 0;

    // Capabilities, visibility, lifecycle, dialogs, links (121-133)
    virtual SupportLevel capability(Cap cap) = 0;
    virtual void watch_edge_overshoot(NodeId node, NodeId notify) = 0;
    virtual void set_visible(NodeId node, bool visible) = 0;
    virtual bool lifecycle_supported(std::uint8_t phase) = 0;
    // The answer does not come back from this call. The toolkit reports it later in a
    // DialogAnswered event, and the request number lets present::respond find the pending
    // presentation and wake the waiting task. In scripted mode no dialog is shown.
    virtual void present_dialog(std::uint64_t request, DialogRequest dialog) = 0;
    // An answer may still arrive around the time of the cancellation. present::respond ignores
    // late or repeated answers, so the request number must not be reused for another dialog.
    virtual void cancel_dialog(std::uint64_t request) = 0;
    virtual void open_url(std::string url) = 0;
    virtual std::uint8_t constant_128() = 0;
    virtual std::uint32_t touch_native(NodeId node) = 0;
    virtual std::optional<AnyValue> none_handle() = 0;
    // The callback is one-shot and has to cope with none in place of a handle. If an
    // implementation runs it inside this call, the tree is still held, so the callback must not
    // use the framework's tree accessors then.
    virtual void call_with_native(AnyValue arguments, OnceFn<void(std::optional<NativeHandle>)> callback) = 0;
    virtual void noop_132() = 0;
    virtual void noop_133() = 0;

    // Lists (134-152)
    virtual void list_configure(NodeId list, std::shared_ptr<ListDriver> driver) = 0;
    virtual CellBinding list_cell(NodeId list, std::uint64_t row, NativeHandle cell_widget, std::uint8_t cell_kind,
                                  AnyValue row_value) = 0;
    // Repeats the row, cell_kind and row_value of list_cell and adds the cell's node, its Owner
    // and an updater. The cell therefore needs a node before this call can be made.
    virtual void list_register_cell(NodeId list, std::uint64_t row, NodeId cell, Owner owner, AnyValue updater,
                                    std::uint8_t cell_kind, AnyValue row_value) = 0;
    virtual RowHeights list_measure_row(NodeId list, std::uint64_t row) = 0;
    virtual RowHeights list_measure_row_at_width(NodeId list, std::uint64_t row, double width) = 0;
    virtual double list_row_height(NodeId list, std::uint64_t row) = 0;
    virtual std::vector<std::uint64_t> list_live_row_keys(NodeId list) = 0;
    virtual void list_release_cell(NodeId list, std::uint64_t row) = 0;
    virtual void list_remove_cell(NodeId list, std::uint64_t row) = 0;
    virtual void list_hide_cell_ids(NodeId list, std::uint64_t row, double first, double second) = 0;
    virtual void list_reload(NodeId list) = 0;
    virtual void list_apply_row_changes(NodeId list, AnyValue row_splices) = 0;
    virtual void list_apply_rows(NodeId list, AnyValue display_splices) = 0;
    virtual std::vector<AnyValue> list_live_cells(NodeId list) = 0;
    // Keeps slot 148 occupied: the list section starts at 134 and this is its fifteenth entry. The
    // entries up to constant_152 are numbered the same way.
    virtual void noop_148() = 0;
    virtual void noop_149() = 0;
    virtual std::uint32_t constant_150() = 0;
    virtual std::uint32_t constant_151() = 0;
    virtual bool constant_152() = 0;

    // Input areas, options, enabled state, drops, gestures (153-163)
    virtual void hit_slop(NodeId node, Insets insets) = 0;
    virtual Insets hit_slop_of(NodeId node) = 0;
    virtual void set_node_option(NodeId node, std::uint8_t option) = 0;
    virtual void set_enabled(NodeId node, bool enabled) = 0;
    // The sense is the reverse of set_enabled: passing true there corresponds to false here. The
    // pump filters events for disabled nodes, so an inverted answer would block input to enabled
    // ones.
    virtual bool is_disabled(NodeId node) = 0;
    virtual std::optional<AnyValue> drop_target_of(NodeId node) = 0;
    virtual std::optional<NodeId> gesture_ancestor(NodeId node, std::uint8_t gesture) = 0;
    // None differs from an offset of zero, which is a real position, so callers must not replace
    // one with the other.
    virtual std::optional<ev::Point> offset_to_ancestor(NodeId node, NodeId ancestor) = 0;
    virtual void list_select_row(NodeId list, std::optional<std::uint64_t> row, std::uint64_t index,
                                 std::uint8_t first_option, std::uint8_t second_option) = 0;
    virtual void list_update_prop(NodeId list, std::vector<std::uint64_t> rows) = 0;
    virtual void list_set_option(NodeId list, std::uint8_t option) = 0;
    // The returned pointer shares ownership, so the driver stays alive for the caller even if the
    // list is configured with another one meanwhile. It can be empty, for instance for a stale
    // key.
    virtual std::shared_ptr<ListDriver> list_driver(NodeId list) = 0;

    // Outlines (165-177)
    virtual void outline_configure(NodeId outline, std::shared_ptr<OutlineDriver> driver) = 0;
    virtual CellBinding outline_cell(NodeId outline, std::uint64_t row, NativeHandle cell_widget) = 0;
    virtual void outline_register_cell(NodeId outline, std::uint64_t row, NodeId cell, Owner owner,
                                       AnyValue updater) = 0;
    // Returns nothing, unlike list_measure_row, which answers RowHeights. A caller that wants the
    // height has to ask outline_row_height separately.
    virtual void outline_measure_row(NodeId outline, std::uint64_t row) = 0;
    virtual void outline_measure_row_at_width(NodeId outline, std::uint64_t row, double width) = 0;
    virtual void outline_size_row(NodeId outline, std::uint64_t row, double width, double height) = 0;
    virtual double outline_row_height(NodeId outline, std::uint64_t row) = 0;
    virtual void outline_release_cell(NodeId outline, std::uint64_t row) = 0;
    virtual void outline_reload(NodeId outline) = 0;
    virtual void set_tree_row_expanded(NodeId outline, std::uint64_t row, bool expanded) = 0;
    virtual void outline_send_rows(NodeId outline, AnyValue rows) = 0;
    virtual void outline_select_row(NodeId outline, std::uint64_t row) = 0;
    // Shares ownership with the caller, so the driver's callbacks can be run after the tree is
    // released. Its move member is optional and must be checked before use, and a guard that
    // answers true refuses the move.
    virtual std::shared_ptr<OutlineDriver> outline_driver(NodeId outline) = 0;

    // Drag and drop, menus on nodes (178-182)
    virtual void set_drag_source(NodeId node, std::shared_ptr<const PayloadProvider> provider) = 0;
    virtual void set_drop_target(NodeId node, AnyValue drop_target) = 0;
    virtual void context_menu_fn(NodeId node, std::shared_ptr<const MenuBuilder> builder) = 0;
    virtual void set_button_menu(NodeId node, std::shared_ptr<const MenuBuilder> callback) = 0;
    // Hands out the builder and not a finished menu, so the caller can run it once this call has
    // released the tree. The result does not say whether the builder was set by context_menu_fn or
    // set_button_menu.
    virtual std::shared_ptr<const MenuBuilder> menu_provider_at(NodeId node) = 0;
};

} // namespace kuv
