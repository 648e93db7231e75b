// The UI tree of the GTK backend: the framework's `Tree` over GTK 4 widgets.
//
// Nodes live in the trees' shared slot map (`NodeSlots`: a freed slot's key
// stays stale and answers the absent value). A node that is to have a native view gets a
// widget for its kind when it is created; nodes without one are
// transparent, so their widget-owning descendants are children of the
// nearest widget-owning ancestor's widget, in node order. Each node holds one
// reference to its widget; destroying a node drops it and forgets the widget
// in every table keyed by widget. Layout runs in `layout_if_needed` through
// the nodes' layout delegates, with one measure cache per node. Kinds
// without a built-in widget go to the renderer registry.
//
//   auto tree = std::make_unique<kuv::gtk::NativeTree>(kuv::gtk::build_renderer_registry());
//   kuv::gtk::NativeTree& native = *tree;
//   kuv::install_tree(std::move(tree));
//   kuv::NodeId root = native.mount_root(content_host, 1220, 800);
#pragma once

#include <kuv/core/layout_delegate.hpp>
#include <kuv/image/readout.hpp>
#include <kuv/list/list_rows.hpp>
#include <kuv/spec/animation.hpp>
#include <kuv/spec/widget_store.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/renderer_registry.hpp>
#include <kuv/tree/element_id_names.hpp>
#include <kuv/tree/node_slots.hpp>
#include <kuv/tree/scroll_geometry.hpp>
#include <kuv/tree/tree.hpp>

#include <gtk/gtk.h>

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kuv::gtk {

class NativeTree final : public Tree {
public:
    explicit NativeTree(RendererRegistry renderers = {});
    ~NativeTree() override;
    NativeTree(const NativeTree&) = delete;
    NativeTree& operator=(const NativeTree&) = delete;

    // Creates the window root over a host widget that lays out its children
    // at fixed positions (a `GtkFixed`) and lists it as the first window; the
    // root shows its first child over the whole window.
    // Called outside any tree access, before the tree is installed or through
    // `with_tree`.
    NodeId mount_root(GtkWidget* host, double width, double height);

    // The node a widget was created for; none once the widget is torn down.
    std::optional<NodeId> node_of_widget(GtkWidget* widget) const;
    // How many widgets the widget-keyed tables know.
    std::size_t widget_entries() const;
    // How many measurements the node's cache holds.
    std::size_t cached_measures(NodeId node) const;

    // Nodes and structure (native_nodes.cpp, native_structure.cpp)
    NodeId create_node(std::string_view kind, const AnyValue& props, std::shared_ptr<LayoutDelegate> delegate,
                       const LayoutTraits& traits, NativeView native, MeasureBoundary boundary, Owner owner) override;
    void append_child(NodeId parent, NodeId child) override;
    bool move_child(NodeId child, NodeId new_parent) override;
    void insert_child(NodeId parent, NodeId child, std::size_t index) override;
    void set_children(NodeId node, std::vector<NodeId> children) override;
    void detach(NodeId node) override;
    bool contains(NodeId node) override;
    void set_event_handler(NodeId node, SharedEventHandler handler) override;
    std::vector<SharedEventHandler> event_handlers(NodeId node) override;
    std::optional<NodeId> native_host(NodeId node) override;
    std::vector<NodeId> wrapper_chain(NodeId node) override;
    void link_id_host(NodeId node, NodeId other) override;
    void set_id_host(NodeId node, NodeId host) override;
    NodeId id_host(NodeId node) override;
    void set_element_id(NodeId node, std::string element_id) override;
    std::vector<std::string> element_ids() override;
    std::vector<std::string> mounted_element_ids() override;
    void set_accessibility(NodeId node, Accessibility update) override;
    void apply_update(NodeId node, const BuiltinUpdate& update, Relayout relayout) override;
    void apply_registered_update(NodeId node, AnyValue update, Relayout relayout) override;
    void set_tooltip(NodeId node, std::string text) override;
    void queue_redraw(NodeId node, AnyValue commands) override;
    FrameCallbackHandle add_frame_callback(NodeId node, FrameCallback callback) override;
    void set_animation(NodeId node, std::optional<AnyValue> animation) override;
    void set_opacity(NodeId node, double opacity) override;
    void set_transform(NodeId node, AnyValue transform) override;
    void set_selectable(NodeId node, bool selectable) override;
    void mark_tweaked(NodeId node) override;
    void copy_flag_from(NodeId node, NodeId source) override;
    void set_text_style(NodeId node, std::uint64_t packed) override;
    void set_layout_direction(NodeId node, LayoutDirection direction) override;
    bool is_rtl_at(NodeId node) override;
    void set_secure(NodeId node, AnyValue entry_options) override;
    void set_cursor(NodeId node, std::uint8_t cursor) override;
    void set_visible(NodeId node, bool visible) override;
    bool toggle_visible(NodeId node) override;
    bool scroll_to(NodeId node, const ScrollTarget& target, ScrollMotion motion) override;
    bool scroll_reveal(NodeId node, ScrollMotion motion) override;
    void watch_edge_overshoot(NodeId node, NodeId notify) override;
    bool toggle_sidebar(NodeId node) override;
    std::size_t child_count(NodeId node) override;
    std::optional<NodeId> first_child(NodeId node) override;
    std::optional<NodeId> parent(NodeId node) override;
    std::optional<std::string> node_kind(NodeId node) override;
    std::optional<std::string> node_text(NodeId node) override;
    std::optional<std::string> element_id(NodeId node) override;
    std::optional<NativeHandle> native_view(NodeId node) override;
    std::optional<Accessibility> accessibility(NodeId node) override;
    AnyValue read_native_value(NodeId node) override;
    std::optional<NodeId> find_by_element_id(std::string_view element_id) override;

    // Input and focus (native_input.cpp)
    PointerDevice primary_input_kind() override;
    void set_focused(NodeId node, bool focused) override;
    void set_focusable(NodeId node, bool focusable) override;
    void set_focus_state(NodeId node, bool focused) override;
    bool is_focused(NodeId node) override;
    void set_selected_index(NodeId node, std::optional<std::uint64_t> index) override;
    void set_input_value(NodeId node, std::string text, double value) override;
    void enable_gesture(NodeId node, GestureKind gesture) override;
    std::optional<NodeId> gesture_target(NodeId node, GestureKind gesture) override;
    std::optional<NodeId> gesture_ancestor(NodeId node, GestureKind gesture) override;
    void set_node_option(NodeId node, std::uint8_t option) override;
    void hit_slop(NodeId node, Insets insets) override;
    Insets hit_slop_of(NodeId node) override;
    void set_enabled(NodeId node, bool enabled) override;
    bool is_disabled(NodeId node) override;
    void set_drag_source(NodeId node, std::shared_ptr<const PayloadProvider> provider) override;
    void set_drop_target(NodeId node, AnyValue drop_target) override;
    std::optional<AnyValue> drop_target_of(NodeId node) override;

    // Layout (native_layout.cpp)
    void mark_needs_layout(NodeId node) override;
    void request_layout() override;
    void mark_all_needs_layout() override;
    void layout_if_needed() override;
    void set_viewport_size(double width, double height) override;
    std::optional<Rect> frame(NodeId node) override;
    std::optional<ev::Point> offset_to_ancestor(NodeId node, NodeId ancestor) override;

    // Windows, presentation and appearance (native_windows.cpp)
    NodeId main_window() override;  // panics without a window
    WindowPresentation present_window(const AppConfig& description, std::uint8_t presentation) override;
    bool set_native_view(NodeId node, NativeHandle view, double width, double height) override;
    void add_window(NodeId node, double width, double height) override;
    void remove_window(NodeId node) override;
    void close_window(NodeId node) override;
    void note_window_size(NodeId node, double width, double height) override;
    void resize_window(NodeId node, double width, double height) override;
    void set_window_state(NodeId node, WindowStateRequest request) override;
    void set_title(NodeId node, std::string title) override;
    void present_modal(NodeId node) override;
    void close_dialog(NodeId node) override;
    void window_drag_region(NodeId node, bool is_region) override;
    std::vector<AnyValue> screens() override;
    void quit() override;
    void present_dialog(std::uint64_t request, DialogRequest dialog) override;
    void cancel_dialog(std::uint64_t request) override;
    bool show_popover(NodeId anchor, NodeId content) override;
    void dismiss_popover(NodeId anchor, NodeId content) override;
    void show_toast(NodeId node, std::string text) override;
    void announce(std::string text, std::uint8_t priority) override;
    void open_url(std::string url) override;
    void refresh_native(bool can_go_back) override;
    void set_badge_count(std::optional<std::int64_t> count) override;
    void set_badge_progress(BadgeProgress progress) override;
    bool set_status_item(bool shown) override;
    void update_status_item(AnyValue status_item) override;
    bool is_dark() override;
    Rgba role_color(PaletteRole role) override;
    bool system_reduce_motion() override;
    void set_color_scheme(ColorScheme scheme) override;
    double scale_factor() override;
    SupportLevel capability(Cap cap) override;
    bool lifecycle_supported(LifecyclePhase phase) override;

    // Lists and outlines (native_lists.cpp)
    void list_configure(NodeId list, std::shared_ptr<ListDriver> driver) override;
    std::shared_ptr<ListDriver> list_driver(NodeId list) override;
    void list_reload(NodeId list) override;
    void list_apply_display_splices(NodeId list, DisplaySplices splices) override;
    void list_apply_row_splices(NodeId list, RowSplices splices) override;
    void list_update_prop(NodeId list, std::vector<std::uint64_t> rows) override;
    void list_set_option(NodeId list, std::uint8_t option) override;
    void list_select_row(NodeId list, std::optional<std::uint64_t> row, std::uint64_t index, RowReveal reveal,
                         ScrollMotion motion) override;
    void list_scroll_to_end(NodeId list, ScrollMotion motion) override;
    CellBinding list_cell(NodeId list, std::uint64_t identity, NativeHandle cell_widget, CellKind kind,
                          std::uint64_t value) override;
    void list_register_cell(NodeId list, std::uint64_t identity, NodeId cell, Owner owner,
                            std::shared_ptr<const CellRebind> rebind, CellKind kind, std::uint64_t value) override;
    RowHeights list_measure_row(NodeId list, std::uint64_t identity) override;
    RowHeights list_measure_row_at_width(NodeId list, std::uint64_t identity, double width) override;
    double list_row_height(NodeId list, std::uint64_t identity) override;
    std::vector<std::uint64_t> list_live_row_keys(NodeId list) override;
    std::vector<BoundCell> list_live_cells(NodeId list) override;
    void list_release_cell(NodeId list, std::uint64_t identity) override;
    void list_remove_cell(NodeId list, std::uint64_t identity) override;
    void list_hide_cell_ids(NodeId list, std::uint64_t identity, double previous, double current) override;
    void outline_configure(NodeId outline, std::shared_ptr<OutlineDriver> driver) override;
    std::shared_ptr<OutlineDriver> outline_driver(NodeId outline) override;
    void outline_reload(NodeId outline) override;
    void outline_send_rows(NodeId outline, AnyValue rows) override;
    void outline_select_row(NodeId outline, RowId row) override;
    void set_tree_row_expanded(NodeId outline, RowId row, bool expanded) override;
    CellBinding outline_cell(NodeId outline, RowId row, NativeHandle cell_widget) override;
    void outline_register_cell(NodeId outline, RowId row, NodeId cell, Owner owner,
                               std::shared_ptr<const CellRebind> rebind) override;
    void outline_measure_row(NodeId outline, RowId row) override;
    void outline_measure_row_at_width(NodeId outline, RowId row, double width) override;
    void outline_size_row(NodeId outline, RowId row, double width, double height) override;
    double outline_row_height(NodeId outline, RowId row) override;
    void outline_release_cell(NodeId outline, RowId row) override;

    // Menus and toolbars (native_menus.cpp)
    void set_app_menu(MenuModel menu) override;
    void set_menu_bar(MenuModel menu) override;
    void context_menu(NodeId node, MenuModel menu) override;
    void context_menu_fn(NodeId node, std::shared_ptr<const MenuBuilder> builder) override;
    void set_button_menu(NodeId node, std::shared_ptr<const MenuBuilder> builder) override;
    std::shared_ptr<const MenuBuilder> menu_provider_at(NodeId node) override;
    bool pack_header_items(NodeId window, std::vector<ToolbarOp> steps) override;
    bool set_toolbar(NodeId window, ToolbarItemChange change) override;

    // Capture (native_capture.cpp)
    std::expected<Png, std::string> capture_window() override;
    std::expected<Png, std::string> capture_root_window() override;
    std::expected<Png, std::string> capture_dialog(NodeId node) override;
    AnyValue capture_after_paint(std::optional<NodeId> window, std::uint64_t capture) override;
    std::optional<std::uint32_t> painted_frames(std::optional<NodeId> window) override;
    SupportLevel snapshot_supported() override;
    // What the widgets show (native_readout.cpp).
    std::optional<DisplayedState> presentation_state(NodeId node) override;
    std::vector<AuditRecord> snapshot_elements() override;
    std::optional<AuditState> accessibility_state(NodeId node) override;
    bool transitions_settled() override;
    void decode_image(std::uint64_t request, std::uint64_t image, std::vector<std::uint8_t> bytes) override;
    std::optional<ImageDescriptor> image_info(std::uint64_t image) override;
    void encode_image(std::uint64_t request, std::uint64_t image, EncodeOptions options) override;
    std::vector<std::uint8_t> encode_formats() override;
    void release_image(std::uint64_t image) override;
    void render_image(std::uint64_t request, std::uint64_t image, AnyValue operations, double width, double height,
                      double scale) override;
    void export_pdf(std::uint64_t request, std::vector<PdfPage> pages, PdfMetadata metadata) override;
    std::vector<std::string> font_families() override;
    TextMetrics text_metrics(const TextStyle& style, std::string text) override;

    // What GTK lends out and keeps of nothing, answered alike always (native_fixed_answers.cpp)
    void release_natives(std::vector<NodeId> nodes) override;
    std::uint32_t touch_native(NodeId node) override;
    std::optional<AnyValue> none_handle() override;
    void call_with_native(AnyValue arguments, NativeViewCallback callback) override;
    std::uint32_t unsupported_query() override;
    bool supports_feature() override;
    std::vector<AnyValue> empty_list() override;
    std::uint32_t unsupported_query_2() override;
    std::uint8_t constant_128() override;
    void noop_132() override;
    void noop_133() override;
    bool native_back() override;
    void note_current_route(std::string route) override;
    SupportLevel capability_level() override;
    std::optional<AnyValue> native_pointer() override;
    std::optional<AnyValue> window_native(NodeId node) override;
    void noop_115() override;
    void noop_119() override;
    void noop_148() override;
    void noop_149() override;
    std::uint32_t constant_150() override;
    std::uint32_t constant_151() override;
    bool constant_152() override;

private:
    friend class NativeSubview;

    struct MeasureEntry {
        Proposal proposal;
        Size size;
    };

    struct Node final : NodeRecord {
        bool has_native_view() const override { return static_cast<bool>(widget); }

        bool layout_boundary = false;
        GObjectPtr<GtkWidget> widget;
        std::vector<MeasureEntry> measures;
        Insets slop;
        bool focusable = false;
        std::optional<AnyValue> drop_target;
        // Its own animation (`set_animation`), for its changes and its subtree's.
        std::optional<Animation> animation;
    };

    // A cell of a list or outline: a root node around the row widget the
    // native view handed in, kept per row key while the view may show it.
    struct RowCell {
        std::optional<double> width{};  // the width the view last gave
        std::optional<double> measured_width{};  // the width it was last laid out at
        std::optional<double> height{};
        std::optional<double> height_override{};  // outlines only
        NodeId root;
        Owner owner;
        std::shared_ptr<const CellRebind> rebind;
        std::uint64_t value = 0;
        bool live = true;
        bool ids_hidden = false;
        CellKind kind = CellKind::Row;
    };
    struct ListEntry {
        std::shared_ptr<ListDriver> driver;
        std::shared_ptr<ListRows> rows;
        std::unordered_map<std::uint64_t, RowCell> cells;
        bool empty = true;
        // The height of the empty view's content when it was last measured.
        double empty_view_height = 0;
        // Measured offered no height: the list is as tall as what it shows,
        // so a row's new height or a row coming or going lays it out again.
        bool sized_by_content = false;
    };
    struct OutlineEntry {
        std::shared_ptr<OutlineDriver> driver;
        std::unordered_map<RowId, RowCell> cells;
    };

    Node* live(NodeId id) { return m_nodes.find_as<Node>(id); }
    // What the node's widget changes move with: none while motion is
    // reduced, else the current animation, else the own animation of the
    // node or of its nearest ancestor that has one.
    std::optional<Animation> effective_animation(NodeId id) const;
    const Node* live(NodeId id) const { return m_nodes.find_as<Node>(id); }
    // The widget that paints a window (none: the main window): its root, or
    // a window's content, a dialog's own window once it has opened (none
    // while it opens); the refusal text when the window has no widget.
    std::expected<std::optional<GtkWidget*>, std::string> painting_widget(std::optional<NodeId> window);
    // The main window's root widget; none before mount or once it is gone.
    GtkWidget* main_root_widget() const;
    // Where GTK placed the node's widget within the ancestor's; none without both widgets.
    std::optional<ev::Point> widget_offset(const Node& node, NodeId ancestor);
    // Releases the node's subtree and shows its widget host without it.
    void destroy(NodeId id);
    // A window beside the main one goes: its widgets' stores first, then the window.
    static void end_secondary_window(GtkWindow* window);
    // What goes with a released node beside its slot: its tables' entries and its widget.
    void forget(NodeId id, Node& node);
    // The widget leaves its holder and the tables keyed by widget.
    void let_go_of_widget(const std::string& kind, GtkWidget* widget);
    // The node's widget becomes the replacement (native_rebuild.cpp).
    void replace_widget(NodeId id, GtkWidget* replacement);
    void attach(NodeId parent, NodeId child, std::size_t index);
    // After an update: the host's widget stays insensitive under a disabled ancestor.
    void keep_disabled_under(NodeId host);
    // The window beside the main one whose root the node is; null otherwise.
    GtkWindow* secondary_window(NodeId id);
    // The windows of the window roots, the main one first, in the order they opened.
    std::vector<GtkWindow*> opened_windows();

    // Widgets (native_widgets.cpp).
    void give_widget(NodeId id, Node& node, GtkWidget* widget);
    void forget_widget(GtkWidget* widget);
    // The widget-owning node whose widget hosts this node's widgets.
    std::optional<NodeId> widget_host_of(NodeId id);
    // The widget-owning nodes below a node, through transparent ones, in order.
    void collect_hosted(NodeId id, std::vector<GtkWidget*>& widgets);
    // Makes the host's widget children the hosted widgets, in node order.
    void sync_host(NodeId host);
    void sync_host_above(NodeId id);
    // The quick forms of `sync_host_above` for one widget-owning child just
    // attached to, or detached from, a parent whose host is a plain fixed
    // container: the child's widget alone goes in or out. False when the
    // case needs the whole host brought in step.
    bool put_in_host(NodeId parent, NodeId child);
    bool take_from_host(NodeId parent, const Node& child);

    // Context menus (native_menus.cpp): the node when it owns a widget,
    // else its first widget-owning descendant.
    std::optional<NodeId> context_menu_target(NodeId node);
    void keep_context_menu(NodeId node, NodeId target, std::shared_ptr<const MenuBuilder> builder);

    // Popovers (native_popovers.cpp).
    Size popover_content_size(NodeId anchor, NodeId content);
    // Fits a shown popover's content again after it changed.
    void refresh_popover_size(NodeId content);
    void forget_popover(NodeId node);

    // The layout pass (native_layout.cpp).
    Size measure_node(NodeId id, Proposal proposal);
    Size natural_size(NodeId id, Proposal proposal);
    void place_node(NodeId id, Rect frame, ev::Point origin);
    void clear_measures_up(NodeId id);

    // Lists and outlines (native_lists.cpp, native_outlines.cpp).
    GtkWidget* list_widget(NodeId list);
    NodeId new_cell_root(GtkWidget* widget, std::shared_ptr<LayoutDelegate> delegate);
    // The cell root shows its content in this widget from now on.
    void hold_cell_widget(NodeId root, GtkWidget* widget);
    void drop_cell(RowCell cell);
    double row_width(NodeId view, const RowCell& cell);
    RowHeights measure_list_cell(NodeId list, ListEntry& entry, std::uint64_t key, double width);
    // The height of a list offered none: its empty view's content at the
    // width while it shows it, else its rows' (the heights measured so far,
    // their mean for rows not measured yet); none before any is measured.
    std::optional<double> content_height(NodeId list, std::optional<double> width);
    // Lays out again a list sized by what it shows.
    void relayout_if_sized_by_content(NodeId list, const ListEntry& entry);
    double measure_outline_cell(OutlineEntry& entry, RowCell& cell, double width);
    void apply_empty_rule(NodeId list, ListEntry& entry);
    void select_list_position(NodeId list, std::optional<std::uint64_t> position, RowReveal reveal,
                              ScrollMotion motion);
    // Selects the display position (none: clears the selection) and shows
    // it, or the end of the list for none.
    void select_and_reveal(NodeId list, std::optional<std::uint64_t> position, ScrollMotion motion);
    // Its top selects the first entry, its bottom clears the selection.
    bool scroll_list_to_edge(NodeId list, ScrollEdge edge, ScrollMotion motion);
    // Selects and shows the entry whose cell has this root, in the list
    // that holds it.
    bool reveal_list_cell(NodeId cell_root, ScrollMotion motion);

    // Scrolling (native_scrolling.cpp).
    bool animates(ScrollMotion motion);
    // Moves a scroll node's viewport to the origin worked out from its extent
    // and where it shows now; false without a placed scroll view.
    bool move_scroll_view(NodeId scroll, ScrollMotion motion,
                          const std::function<ev::Point(const ScrollExtent&, ev::Point)>& origin);
    // The scroll view's scrollable extent follows its layout; a right-to-left
    // view whose content grows wider keeps showing its end.
    void set_content_size(NodeId scroll, Size content);
    void park_element_ids(NodeId root);
    void restore_element_ids(NodeId root);
    // The live cells of every list and outline, each holder's in row order.
    std::vector<HeldCell> held_cells() const;
    // Cells whose content changed are laid out again within their rows.
    void relayout_cells();
    // No list waits for a splice or for the report of its visible rows.
    bool lists_settled();
    // The node's lists and outlines go with it.
    void forget_collections(NodeId id);
    // The node's widget takes the direction that holds at the node, when it
    // shows another one.
    void show_direction(NodeId id, std::span<const HeldCell> cells);
    // The same for the node and every node below it.
    void show_directions_below(NodeId id);

    RendererRegistry m_renderers;
    NodeSlots m_nodes;
    // Whether any node ever set its own direction: until one does, every
    // widget follows the default and placing a node checks nothing.
    bool m_directions_set = false;
    // Menus as scripts reach them (`menu_provider_at`): button menus'
    // builders, and context menus under their node and their widget's node.
    std::unordered_map<NodeId, std::shared_ptr<const MenuBuilder>> m_menu_builders;
    std::unordered_map<NodeId, std::shared_ptr<const MenuBuilder>> m_context_menus;
    std::unordered_map<NodeId, ListEntry> m_lists;
    std::unordered_map<NodeId, OutlineEntry> m_outlines;
    // Element identifiers of cells the view does not show now.
    std::unordered_map<NodeId, std::string> m_parked_ids;
    ElementIdNames m_element_id_names;
    // Anchor to the content shown in its popover; one popover per anchor.
    std::unordered_map<NodeId, NodeId> m_popovers;
    // Entries go when the node is destroyed or the widget released.
    WidgetStore<NodeId> m_widget_nodes;
    bool m_layout_dirty = false;
    Size m_viewport;
};

} // namespace kuv::gtk
