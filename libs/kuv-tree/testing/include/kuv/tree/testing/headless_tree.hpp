// A Tree without a toolkit, for tests of the framework and of pieces.
//
// Nodes live in a generational slot map (a freed slot's key stays stale and
// answers the absent value). Every operation is logged by name; applied
// modifiers, presented dialogs and opened URLs are recorded; capabilities
// are settable; events are injected through the framework's event sink as a
// toolkit would. A hook runs inside every operation, while the framework
// holds the tree, so tests can post events or defer callbacks from there.
// Detached nodes whose owner is disposed are released with their subtree.
// The layout pass measures and places every window's root through the
// nodes' layout delegates, each node answering the natural size a test gave it.
#pragma once

#include <kuv/layout/layout.hpp>
#include <kuv/list/list_ops.hpp>
#include <kuv/list/native_list.hpp>
#include <kuv/list/native_outline.hpp>
#include <kuv/core/tree.hpp>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kuv::testing {

class HeadlessTree : public Tree {
public:
    struct Node {
        std::string kind;
        AnyValue props;
        std::shared_ptr<LayoutDelegate> delegate;
        LayoutTraits traits;
        Owner owner;
        bool native = false;
        std::optional<NodeId> parent;
        std::vector<NodeId> children;
        std::vector<SharedEventHandler> handlers;
        std::optional<std::string> element_id;
        std::optional<Rect> frame;
        std::vector<std::uint8_t> gestures;
        AccessibilityRecord accessibility;
        std::string text;
        double value = 0;
        std::optional<std::uint64_t> selected;
        bool disabled = false;
        bool focused = false;
        Size natural;  // what `Subview::intrinsic_size` answers for the node
    };

    // Everything a test inspects after the tree was handed to the framework.
    struct Record {
        std::vector<std::string> operations;
        bool log_operations = true;
        std::vector<std::pair<NodeId, AnyValue>> modifiers;
        std::vector<std::pair<std::uint64_t, DialogRequest>> dialogs;
        std::vector<std::uint64_t> cancelled_dialogs;
        std::vector<std::string> opened_urls;
        std::function<void(std::string_view operation)> on_operation;
        std::array<SupportLevel, cap_count> capabilities;
        std::size_t released_nodes = 0;
        // What the system reports; the colour scheme decides what is shown.
        bool system_dark = false;
        bool system_reduce_motion = false;
        double text_scale = 1.0;
        std::uint8_t color_scheme = 2;
        // How `present_window` answers, and the window-state requests it got.
        WindowOutcome window_outcome = WindowOutcome::Created;
        std::vector<std::pair<NodeId, AnyValue>> window_states;
        std::vector<std::uint8_t> canvas_formats;
        std::vector<bool> status_item_requests;
        std::vector<std::uint64_t> released_images;
    };

    // The record outlives the tree, so tests can read it after a replacement.
    explicit HeadlessTree(std::shared_ptr<Record> record = std::make_shared<Record>());
    ~HeadlessTree() override;

    Record& record() { return *m_record; }

    // A cell of a list or outline: a root node without parent around the
    // native cell, keyed by the identity (list) or row id (outline) it was
    // built for.
    struct Cell {
        NodeId node;
        Owner root_owner;
        Owner owner;  // the content's
        std::shared_ptr<const CellRebind> rebind;
        std::uint64_t value = 0;
        std::uint8_t kind = row_cell_kind;
        bool live = true;
        std::optional<double> width;
        std::optional<double> height_override;
        std::optional<double> height;
    };

    // The native list of a configured list node: the configuration it
    // calls, the display identities it shows (rebuilt from the driver on
    // configuration and reload, changed entry by entry by splices), its
    // reloads and splices, and its cells.
    struct ListSim {
        std::shared_ptr<ListDriver> driver;
        std::shared_ptr<ListRows> rows;  // when the list needs a display index
        NativeListConfig config;
        std::vector<std::uint64_t> shown;
        std::size_t reloads = 0;
        std::vector<std::vector<Splice>> splices;
        std::map<std::uint64_t, Cell> cells;
        std::vector<std::uint64_t> measured_cells;
        // Cells whose measured size came back (the sized builder).
        std::vector<std::uint64_t> sized_cells;
    };
    struct OutlineSim {
        std::shared_ptr<OutlineDriver> driver;
        NativeOutlineConfig config;
        std::map<RowId, Cell> cells;
        std::set<RowId> expanded;
        std::size_t reloads = 0;
        std::vector<RowId> refreshed;
        AnyValue sent_rows;
    };
    ListSim* list_sim(NodeId list);
    OutlineSim* outline_sim(NodeId outline);
    // The rows the native outline shows, in order: the top level and, below
    // each expanded row, its children.
    std::vector<RowId> visible_outline_rows(NodeId outline);
    void set_natural_size(NodeId id, Size size);
    const Node* node(NodeId id) const;
    // Creates a window root ("kuv.container") and lists it as a window.
    NodeId add_root_window(double width = 800, double height = 600);
    void set_frame(NodeId id, Rect frame);

    // Delivers an event through the framework's event sink, as the toolkit does.
    static void inject(std::optional<NodeId> target, Event event);

    // Structure (0-10)
    NodeId create_node(std::string_view kind, const AnyValue& props, std::shared_ptr<LayoutDelegate> delegate,
                               const LayoutTraits& traits, bool create_native, bool layout_boundary, Owner owner) override;
    void append_child(NodeId parent, NodeId child) override;
    bool move_child(NodeId child, NodeId new_parent) override;
    std::uint32_t unsupported_query() override;
    bool supports_feature() override;
    void release_natives(const std::vector<NodeId>& nodes) override;
    std::vector<NodeId> empty_list() override;
    void insert_child(NodeId parent, NodeId child, std::size_t index) override;
    void set_children(NodeId node, std::vector<NodeId> children) override;
    void detach(NodeId node) override;
    bool contains(NodeId node) override;

    // Appearance (11-15)
    bool is_dark() override;
    Rgba role_color(std::uint8_t role) override;
    bool system_reduce_motion() override;
    void set_color_scheme(std::uint8_t scheme) override;  // 0 light, 1 dark, 2 follow the system
    void set_badge_count(std::optional<std::int64_t> count) override;

    // Handlers, hosts and element identifiers (16-25)
    void set_event_handler(NodeId node, SharedEventHandler handler) override;  // appends
    std::vector<SharedEventHandler> event_handlers(NodeId node) override;     // registration order
    std::optional<NodeId> native_host(NodeId node) override;
    std::vector<NodeId> wrapper_chain(NodeId node) override;  // nearest first, at most 16
    std::optional<NodeId> gesture_target(NodeId node, std::uint8_t gesture) override;
    void link_id_host(NodeId node, NodeId other) override;
    void set_id_host(NodeId node, NodeId host) override;
    NodeId id_host(NodeId node) override;
    void set_element_id(NodeId node, std::string element_id) override;
    std::vector<std::string> element_ids() override;

    // Decoration (26-35)
    void set_text_style(NodeId node, std::uint64_t packed_style) override;
    void copy_flag_from(NodeId node, NodeId source) override;
    void set_tooltip(NodeId node, std::string text) override;
    std::uint32_t unsupported_query_2() override;
    bool show_popover(NodeId anchor, NodeId content) override;
    void dismiss_popover(NodeId anchor, NodeId content) override;
    void show_toast(NodeId node, std::string text) override;
    void set_accessibility(NodeId node, AccessibilityRecord update) override;
    void announce(std::string text, std::uint8_t priority) override;
    void enable_gesture(NodeId node, std::uint8_t gesture) override;

    // Focus and input (36-40)
    void set_focused(NodeId node, bool focused) override;
    void set_focusable(NodeId node, bool focusable) override;
    void set_focus_state(NodeId node, bool focused) override;
    void set_selected_index(NodeId node, std::optional<std::uint64_t> index) override;
    void set_input_value(NodeId node, std::string text, double value) override;

    // Menus, toolbars, scrolling (41-46)
    void set_app_menu(AnyValue menu_items) override;
    void context_menu(NodeId node, AnyValue menu_items) override;
    bool pack_header_items(NodeId node, AnyValue header_items) override;
    bool set_toolbar(NodeId node, AnyValue toolbar) override;
    bool scroll_to(NodeId node, AnyValue target, bool animated) override;
    bool scroll_reveal(NodeId node, bool animated) override;

    // Properties and presentation of a node (47-60)
    void apply_modifier(NodeId node, AnyValue modifier, bool needs_layout) override;
    void queue_redraw(NodeId node, AnyValue commands) override;
    FrameCallbackHandle add_frame_callback(NodeId node, FrameCallback callback) override;
    void set_animation(NodeId node, std::optional<AnyValue> animation) override;
    void set_opacity(NodeId node, double opacity) override;
    void set_transform(NodeId node, AnyValue transform) override;
    void set_selectable(NodeId node, bool selectable) override;
    void set_layout_direction(NodeId node, std::uint8_t direction) override;  // 0 ltr, 1 rtl, 2 inherit
    bool is_rtl_at(NodeId node) override;
    double scale_factor() override;
    void set_secure(NodeId node, AnyValue entry_options) override;
    void set_cursor(NodeId node, std::uint8_t cursor) override;
    void window_drag_region(NodeId node, bool is_region) override;
    void mark_tweaked(NodeId node) override;

    // Layout (61-66)
    void mark_needs_layout(NodeId node) override;
    void request_layout() override;
    void mark_all_needs_layout() override;
    void layout_if_needed() override;
    void set_viewport_size(double width, double height) override;
    void note_current_route(std::string route) override;

    // Queries (67-80)
    std::size_t child_count(NodeId node) override;
    std::optional<NodeId> first_child(NodeId node) override;
    std::optional<NodeId> parent(NodeId node) override;
    std::optional<std::string> node_kind(NodeId node) override;
    std::optional<std::string> element_id(NodeId node) override;
    std::optional<NativeHandle> native_view(NodeId node) override;
    std::optional<Rect> frame(NodeId node) override;
    AnyValue accessibility_state(NodeId node) override;
    std::optional<AccessibilityRecord> accessibility(NodeId node) override;
    AnyValue read_native_value(NodeId node) override;
    AnyValue presentation_state(NodeId node) override;
    std::vector<AnyValue> snapshot_elements() override;
    std::optional<NodeId> find_by_element_id(std::string_view element_id) override;
    bool toggle_sidebar(NodeId node) override;

    // Native navigation, capture and images (81-98)
    bool native_back() override;
    void refresh_native(bool can_go_back) override;
    AnyValue capture_after_paint(std::optional<NodeId> window, std::uint64_t capture) override;
    std::expected<Png, std::string> capture_window() override;
    std::optional<AnyValue> native_pointer() override;
    std::expected<Png, std::string> capture_root_window() override;
    void decode_image(std::uint64_t request, std::uint64_t image, std::vector<std::uint8_t> bytes) override;
    std::optional<AnyValue> image_info(std::uint64_t image) override;
    std::uint8_t capability_level() override;
    void encode_image(std::uint64_t request, std::uint64_t image, AnyValue options) override;
    std::vector<std::uint8_t> encode_formats() override;
    void release_image(std::uint64_t image) override;
    void render_image(std::uint64_t request, std::uint64_t image, AnyValue operations, double width,
                              double height, double scale) override;
    void export_pdf(std::uint64_t request, AnyValue pages, AnyValue metadata) override;
    std::uint8_t snapshot_supported() override;
    std::vector<std::string> font_families() override;
    AnyValue text_metrics(AnyValue style, std::string text) override;
    bool transitions_settled() override;

    // Windows and the application (99-120)
    NodeId main_window() override;  // panics without a window
    WindowPresentation present_window(AnyValue description, std::uint8_t presentation) override;
    bool set_native_view(NodeId node, NativeHandle view, double width, double height) override;
    void close_window(NodeId node) override;
    void note_window_size(NodeId node, double width, double height) override;
    void resize_window(NodeId node, double width, double height) override;
    void add_window(NodeId node, double width, double height) override;
    void remove_window(NodeId node) override;
    void close_dialog(NodeId node) override;
    void quit() override;
    void present_modal(NodeId node) override;
    void set_title(NodeId node, std::string title) override;
    void set_window_state(NodeId node, AnyValue request) override;
    void set_menu_bar(AnyValue menu_bar) override;
    void update_status_item(AnyValue status_item) override;
    void set_badge_progress(std::optional<double> progress) override;
    void noop_115() override;
    void set_status_item(bool shown) override;
    std::optional<AnyValue> window_native(NodeId node) override;
    std::vector<AnyValue> screens() override;
    void noop_119() override;
    std::expected<Png, std::string> capture_dialog(NodeId node) override;

    // Capabilities, visibility, lifecycle, dialogs, links (121-133)
    SupportLevel capability(Cap cap) override;
    void watch_edge_overshoot(NodeId node, NodeId notify) override;
    void set_visible(NodeId node, bool visible) override;
    bool lifecycle_supported(std::uint8_t phase) override;
    void present_dialog(std::uint64_t request, DialogRequest dialog) override;
    void cancel_dialog(std::uint64_t request) override;
    void open_url(std::string url) override;
    std::uint8_t constant_128() override;
    std::uint32_t touch_native(NodeId node) override;
    std::optional<AnyValue> none_handle() override;
    void call_with_native(AnyValue arguments, OnceFn<void(std::optional<NativeHandle>)> callback) override;
    void noop_132() override;
    void noop_133() override;

    // Lists (134-152)
    void list_configure(NodeId list, std::shared_ptr<ListDriver> driver) override;
    CellBinding list_cell(NodeId list, std::uint64_t row, NativeHandle cell_widget, std::uint8_t cell_kind,
                                  AnyValue row_value) override;
    void list_register_cell(NodeId list, std::uint64_t row, NodeId cell, Owner owner, AnyValue updater,
                                    std::uint8_t cell_kind, AnyValue row_value) override;
    RowHeights list_measure_row(NodeId list, std::uint64_t row) override;
    RowHeights list_measure_row_at_width(NodeId list, std::uint64_t row, double width) override;
    double list_row_height(NodeId list, std::uint64_t row) override;
    std::vector<std::uint64_t> list_live_row_keys(NodeId list) override;
    void list_release_cell(NodeId list, std::uint64_t row) override;
    void list_remove_cell(NodeId list, std::uint64_t row) override;
    void list_hide_cell_ids(NodeId list, std::uint64_t row, double first, double second) override;
    void list_reload(NodeId list) override;
    void list_apply_row_changes(NodeId list, AnyValue row_splices) override;
    void list_apply_rows(NodeId list, AnyValue display_splices) override;
    std::vector<AnyValue> list_live_cells(NodeId list) override;
    void noop_148() override;
    void noop_149() override;
    std::uint32_t constant_150() override;
    std::uint32_t constant_151() override;
    bool constant_152() override;

    // Input areas, options, enabled state, drops, gestures (153-163)
    void hit_slop(NodeId node, Insets insets) override;
    Insets hit_slop_of(NodeId node) override;
    void set_node_option(NodeId node, std::uint8_t option) override;
    void set_enabled(NodeId node, bool enabled) override;
    bool is_disabled(NodeId node) override;
    std::optional<AnyValue> drop_target_of(NodeId node) override;
    std::optional<NodeId> gesture_ancestor(NodeId node, std::uint8_t gesture) override;
    std::optional<ev::Point> offset_to_ancestor(NodeId node, NodeId ancestor) override;
    void list_select_row(NodeId list, std::optional<std::uint64_t> row, std::uint64_t index,
                                 std::uint8_t first_option, std::uint8_t second_option) override;
    void list_update_prop(NodeId list, std::vector<std::uint64_t> rows) override;
    void list_set_option(NodeId list, std::uint8_t option) override;
    std::shared_ptr<ListDriver> list_driver(NodeId list) override;

    // Outlines (165-177)
    void outline_configure(NodeId outline, std::shared_ptr<OutlineDriver> driver) override;
    CellBinding outline_cell(NodeId outline, std::uint64_t row, NativeHandle cell_widget) override;
    void outline_register_cell(NodeId outline, std::uint64_t row, NodeId cell, Owner owner,
                                       AnyValue updater) override;
    void outline_measure_row(NodeId outline, std::uint64_t row) override;
    void outline_measure_row_at_width(NodeId outline, std::uint64_t row, double width) override;
    void outline_size_row(NodeId outline, std::uint64_t row, double width, double height) override;
    double outline_row_height(NodeId outline, std::uint64_t row) override;
    void outline_release_cell(NodeId outline, std::uint64_t row) override;
    void outline_reload(NodeId outline) override;
    void set_tree_row_expanded(NodeId outline, std::uint64_t row, bool expanded) override;
    void outline_send_rows(NodeId outline, AnyValue rows) override;
    void outline_select_row(NodeId outline, std::uint64_t row) override;
    std::shared_ptr<OutlineDriver> outline_driver(NodeId outline) override;

    // Drag and drop, menus on nodes (178-182)
    void set_drag_source(NodeId node, std::shared_ptr<const PayloadProvider> provider) override;
    void set_drop_target(NodeId node, AnyValue drop_target) override;
    void context_menu_fn(NodeId node, std::shared_ptr<const MenuBuilder> builder) override;
    void set_button_menu(NodeId node, std::shared_ptr<const MenuBuilder> callback) override;
    std::shared_ptr<const MenuBuilder> menu_provider_at(NodeId node) override;

private:
    friend class HeadlessSubview;

    struct Slot {
        std::uint32_t version = 0;
        std::unique_ptr<Node> node;
    };

    void note(std::string_view operation);
    Node* live(NodeId id);
    void release_orphans();
    void destroy(NodeId id);
    void unlink_from_parent(NodeId id, Node& node);
    void attach(NodeId parent, NodeId child, std::size_t index);
    bool is_window(NodeId id) const;
    NodeId create_cell_root(std::shared_ptr<LayoutDelegate> delegate);
    void remove_cell(Cell cell);
    // A list or outline node goes with its cells.
    void forget_cells_of(NodeId id);
    // The width a cell is measured at: its own, else its list's, else the first window's.
    double cell_width(NodeId list, const Cell& cell);
    RowHeights measure_cell(Cell& cell, double width);

    // The layout pass.
    Size measure_node(NodeId id, Proposal proposal);
    void place_node(NodeId id, Rect frame);
    std::optional<double> node_baseline(NodeId id, double width, double height);

    std::shared_ptr<Record> m_record;
    std::vector<Slot> m_slots;
    std::vector<std::uint32_t> m_free;
    std::vector<NodeId> m_windows;
    std::unordered_map<NodeId, NodeId> m_id_hosts;
    std::unordered_map<NodeId, NodeId> m_id_links;
    std::unordered_map<NodeId, std::shared_ptr<const MenuBuilder>> m_menus;
    std::unordered_map<std::uint64_t, DialogRequest> m_open_dialogs;
    // Filled by owner clean-ups, which must not touch the nodes themselves.
    std::shared_ptr<std::vector<NodeId>> m_orphan_inbox = std::make_shared<std::vector<NodeId>>();
    bool m_layout_dirty = false;
    std::unordered_map<NodeId, ListSim> m_lists;
    std::unordered_map<NodeId, OutlineSim> m_outlines;
};

} // namespace kuv::testing
