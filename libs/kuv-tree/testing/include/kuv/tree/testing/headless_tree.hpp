// A Tree without a toolkit, for tests of the framework and of pieces.
//
// Nodes live in the trees' shared slot map (`NodeSlots`: a freed slot's key
// stays stale and answers the absent value). Every operation is logged by name; applied
// updates, presented dialogs and opened URLs are recorded; capabilities
// are settable; events are injected through the framework's event sink as a
// toolkit would. A hook runs inside every operation, while the framework
// holds the tree, so tests can post events or defer callbacks from there.
// Detached nodes whose owner is disposed are released with their subtree.
// The layout pass measures and places every window's root through the
// nodes' layout delegates, each node answering the natural size a test gave
// it. Each role of the tree is implemented in a source file of its own.
#pragma once

#include <kuv/core/layout_delegate.hpp>
#include <kuv/image/readout.hpp>
#include <kuv/list/list_rows.hpp>
#include <kuv/list/native_list.hpp>
#include <kuv/list/native_outline.hpp>
#include <kuv/menu/status_item.hpp>
#include <kuv/spec/cover_props.hpp>
#include <kuv/spec/input_props.hpp>
#include <kuv/spec/key.hpp>
#include <kuv/spec/navigation_props.hpp>
#include <kuv/tree/element_id_names.hpp>
#include <kuv/tree/node_slots.hpp>
#include <kuv/tree/split_fold.hpp>
#include <kuv/tree/tree.hpp>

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

// How a cover's dismissal ends: at once, as GTK ends it, or held until the
// test reports it, to see what happens while it is under way.
enum class CoverDismissal : std::uint8_t { AtOnce, Held };

class HeadlessTree : public Tree {
public:
    // What a control's widget shows beside the node's text, kept as the GTK
    // renderer keeps it in the widget: set from the props the node was
    // created with, changed by the updates it is given (headless_readout.cpp).
    struct ShownControl {
        bool shows_text = false;  // a text field or area: the node's text is what it shows
        bool titled = false;      // a button whose title shows beside or without its icon
        bool secure = false;      // a field that hides what is typed into it
        std::optional<bool> checked{};
        std::optional<ShownChoice> choice{};
        std::vector<std::string> labels{};    // a picker's options
        std::optional<double> number{};       // a slider's value
        std::optional<SliderShape> slider{};  // a slider's range, as its scale spans it
        bool enabled = true;
    };

    // A navigation stack's pages, bottom first, as its widget keeps them
    // (headless_nav_stack.cpp): a page stays on the stack until it is
    // popped, even when its node leaves, except the first.
    struct StackPages {
        std::vector<NodeId> pages;
        bool back_locked = false;
        void show(const NavCommand& command);
    };

    struct Node final : NodeRecord {
        bool has_native_view() const override { return native; }

        AnyValue props;
        bool native = false;
        // Whether it is in the focus order, and whether its widget reports
        // its focus since it first joined it (it keeps reporting after).
        bool focusable = false;
        bool focus_reported = false;
        bool visible = true;  // its widget's own flag, as `set_visible` sets it
        // Its widget's sensitivity where it shows no control (a control keeps its own).
        bool sensitive = true;
        // A split navigation host's columns: how it folds at its width, the
        // column the user went to, the sidebar the toggle hid.
        std::optional<SplitView> split;
        // A window's: the least content size it takes, and whether it has
        // yet to tell its size, as a toolkit's window does at its first frame.
        std::optional<Size> window_minimum;
        bool size_unreported = false;
        bool inspector_hidden = false;  // an inspector's, while it hides its inspector pane
        // The platform style a container's or cover's surface is drawn in.
        std::optional<ShownSurface> surface;
        // Created fixed in size: measures below it never reach its ancestors.
        bool layout_boundary = false;
        Size natural;  // what `Subview::intrinsic_size` answers for the node
        // What its widget would report as its text's baseline, if anything.
        std::optional<double> natural_baseline;
        // None for the kinds whose widgets the headless tree does not read.
        std::optional<ShownControl> control;
        // A navigation host's of the stack style.
        std::optional<StackPages> stack;
        // Where a scroll view's viewport shows its content from.
        ev::Point scroll_origin;
        // How its widget is drawn: `set_opacity` on the node it shows,
        // `set_transform` on its own; no fill colour is kept.
        double opacity = 1;
        ev::Point translation;
    };

    // Everything a test inspects after the tree was handed to the framework.
    struct Record {
        std::vector<std::string> operations;
        bool log_operations = true;
        // Every update sent to a node, in order: a built-in one as a value
        // of its alternative's own type (`ButtonUpdate`, `NavCommand`), a
        // registered one as it was sent.
        std::vector<std::pair<NodeId, AnyValue>> modifiers;
        // Beside `modifiers`, entry for entry: whether the update asked
        // for layout (clear both together).
        std::vector<bool> modifier_layouts;
        std::vector<std::pair<NodeId, AnyValue>> entry_options;  // set_secure
        std::vector<std::pair<NodeId, AnyValue>> redraws;        // queue_redraw: the drawings
        std::vector<std::pair<std::uint64_t, DialogRequest>> dialogs;
        std::vector<std::uint64_t> cancelled_dialogs;
        std::vector<std::string> opened_urls;  // the openable ones: http, https, mailto
        std::vector<std::string> noted_routes;  // note_current_route, in order
        std::function<void(std::string_view operation)> on_operation;
        std::array<SupportLevel, cap_count> capabilities;
        PointerDevice primary_input_kind = PointerDevice::Mouse;
        std::size_t released_nodes = 0;
        // What the system reports; the colour scheme decides what is shown.
        bool system_dark = false;
        bool system_reduce_motion = false;
        double text_scale = 1.0;
        ColorScheme color_scheme = ColorScheme::FollowSystem;
        // What a window's title bar takes from its height, as libadwaita's
        // header bar takes it, and the frame drawn around its content on
        // every side, as GTK draws it where the display has no compositor.
        double title_bar_height = 47;
        double window_frame = 5;
        // How `present_window` answers, and the window-state requests it got.
        WindowOutcome window_outcome = WindowOutcome::Created;
        std::vector<std::pair<NodeId, WindowStateRequest>> window_states;
        std::vector<std::uint8_t> canvas_formats;
        std::vector<bool> status_item_requests;
        std::vector<std::vector<StatusItemSpec>> status_item_updates;
        // Whether the desktop shows status items (a tray watcher is there).
        bool desktop_shows_status_items = true;
        std::vector<std::uint64_t> released_images;
        CoverDismissal cover_dismissal = CoverDismissal::AtOnce;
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
        CellKind kind = CellKind::Row;
        bool live = true;
        std::optional<double> width{};
        std::optional<double> height_override{};
        std::optional<double> height{};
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
        std::vector<DisplaySplices> splices;
        std::map<std::uint64_t, Cell> cells;
        std::vector<std::uint64_t> measured_cells;
        // Cells whose measured size came back (the sized builder).
        std::vector<std::uint64_t> sized_cells;
        // The selected rows the list was last given; the display positions
        // it scrolled into view and the edges it scrolled to, in order.
        std::vector<std::uint64_t> selected;
        std::vector<std::uint64_t> revealed;
        std::vector<ScrollEdge> edges;
        // The scrolls to its end, each with the motion it made.
        std::vector<ScrollMotion> scrolls_to_end;
        // The options the list was sent, in order.
        std::vector<std::uint8_t> options;
        // The display position of the row with the keyboard; the first
        // row before the list ever had it.
        std::uint64_t keyboard_row = 0;
        // The key of the empty view's cell, beside the rows, while shown.
        std::optional<std::uint64_t> empty_view;
    };
    struct OutlineSim {
        std::shared_ptr<OutlineDriver> driver;
        NativeOutlineConfig config;
        std::map<RowId, Cell> cells;
        std::set<RowId> expanded;
        // The rows it was asked to select: a single selection shows the
        // first of them it shows.
        std::vector<RowId> selected;
        std::size_t reloads = 0;
        std::vector<RowId> refreshed;
        AnyValue sent_rows;
        // Every expansion the outline was told, in order, and the rows it
        // was asked to select and reveal.
        std::vector<std::pair<RowId, bool>> expansions;
        std::vector<RowId> revealed;
        // The row with the keyboard; none while the outline itself has it.
        std::optional<RowId> keyboard_row;
    };
    ListSim* list_sim(NodeId list);
    // What a native list does after a change: lets go of the cells of rows
    // that are gone and builds a cell for every row it shows.
    void show_all_rows(NodeId list);
    OutlineSim* outline_sim(NodeId outline);
    // The live cells of every list and outline, each holder's in row order.
    std::vector<HeldCell> held_cells() const;
    // The rows the native outline shows, in order: the top level and, below
    // each expanded row, its children.
    std::vector<RowId> visible_outline_rows(NodeId outline);
    // What a native outline does once shown: builds a cell for every row it shows.
    void show_all_outline_rows(NodeId outline);
    void set_natural_size(NodeId id, Size size);
    void set_natural_baseline(NodeId id, double baseline);
    const Node* node(NodeId id) const;
    // Creates a window root ("kuv.container") with content of that size and
    // lists it as a window; it tells its size at its first layout.
    NodeId add_root_window(double width = 800, double height = 600);
    // The user (or the window manager) gives a window a new outer size: the
    // content takes what the title bar leaves, never less than the window's
    // minimum, and the window tells its new content size, as GTK's does.
    void resize_window_by_user(NodeId window, Size outer);
    void set_frame(NodeId id, Rect frame);

    // Delivers an event through the framework's event sink, as the toolkit does.
    static void inject(std::optional<NodeId> target, Event event);
    // The user drags a split's divider to the share of its first pane: the
    // split shows it and reports it, as its widget does.
    void drag_split_divider(NodeId split, double fraction);
    // The user goes back from a navigation stack's top page (its back
    // button or Escape): the page is popped and the host hears of it, or,
    // while the back step is locked, the host is asked.
    void go_back(NodeId host);
    // The user selects a list's row at a position, or an outline's row, or
    // opens or closes an outline's row: the widget shows it at once and
    // reports it, as the native list does.
    // A row picked in a split host's content column brings its detail to
    // the front, as it does on GTK.
    void select_list_row_by_user(NodeId list, std::uint64_t position);
    void select_outline_row_by_user(NodeId outline, RowId row);
    void expand_outline_row_by_user(NodeId outline, RowId row, bool expanded);
    // The user presses a key in a list or outline that has the keyboard,
    // as its native widget binds the key (headless_row_keys.cpp).
    void press_row_key(NodeId node, const KeyEvent& press);

    // Nodes and structure (headless_nodes.cpp)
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
    std::optional<std::string> element_id(NodeId node) override;
    std::optional<std::string> node_text(NodeId node) override;
    std::optional<NativeHandle> native_view(NodeId node) override;
    std::optional<Accessibility> accessibility(NodeId node) override;
    std::optional<NodeId> find_by_element_id(std::string_view element_id) override;

    // What the widgets show (headless_readout.cpp): the text, on state,
    // choice and enabled state of the controls it keeps; nothing for others.
    AnyValue read_native_value(NodeId node) override;

    // Input and focus (headless_input.cpp)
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
    PointerDevice primary_input_kind() override;
    void set_drag_source(NodeId node, std::shared_ptr<const PayloadProvider> provider) override;
    void set_drop_target(NodeId node, AnyValue drop_target) override;
    std::optional<AnyValue> drop_target_of(NodeId node) override;

    // Layout (headless_layout.cpp)
    void mark_needs_layout(NodeId node) override;
    void request_layout() override;
    void mark_all_needs_layout() override;
    void layout_if_needed() override;
    void set_viewport_size(double width, double height) override;
    std::optional<Rect> frame(NodeId node) override;
    std::optional<ev::Point> offset_to_ancestor(NodeId node, NodeId ancestor) override;

    // Windows, presentation and appearance (headless_windows.cpp)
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

    // Lists and outlines (headless_lists.cpp, headless_outlines.cpp)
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

    // Menus and toolbars (headless_menus.cpp)
    void set_app_menu(MenuModel menu) override;
    void set_menu_bar(MenuModel menu) override;
    void context_menu(NodeId node, MenuModel menu) override;
    void context_menu_fn(NodeId node, std::shared_ptr<const MenuBuilder> builder) override;
    void set_button_menu(NodeId node, std::shared_ptr<const MenuBuilder> builder) override;
    std::shared_ptr<const MenuBuilder> menu_provider_at(NodeId node) override;
    bool pack_header_items(NodeId window, std::vector<ToolbarOp> steps) override;
    bool set_toolbar(NodeId window, ToolbarItemChange change) override;

    // Capture (headless_capture.cpp)
    std::expected<Png, std::string> capture_window() override;
    std::expected<Png, std::string> capture_root_window() override;
    std::expected<Png, std::string> capture_dialog(NodeId node) override;
    AnyValue capture_after_paint(std::optional<NodeId> window, std::uint64_t capture) override;
    std::optional<std::uint32_t> painted_frames(std::optional<NodeId> window) override;
    SupportLevel snapshot_supported() override;
    bool transitions_settled() override;
    std::optional<DisplayedState> presentation_state(NodeId node) override;
    std::vector<AuditRecord> snapshot_elements() override;
    std::optional<AuditState> accessibility_state(NodeId node) override;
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

    // What the GTK renderer answers alike always, answered the same (headless_fixed_answers.cpp)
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
    friend class HeadlessSubview;

    // What a control shows, as the renderer shows it (headless_readout.cpp):
    // from the props it is created with, then from the updates applied to
    // the node (they reach the node's native host) and its enabled state.
    // The node whose widget shows `node`: its native host.
    Node* shown_by(NodeId node);
    static void show_props(Node& node);
    void show_update(NodeId node, const BuiltinUpdate& update);
    void record_update(NodeId node, AnyValue update, Relayout relayout);
    void report_cover_size(NodeId cover, CoverForm form);
    void show_enabled(NodeId node, bool enabled);
    void show_entry_options(NodeId node, const AnyValue& entry_options);
    bool in_hidden_inspector(NodeId node_id, const Node& node);
    // A split host's columns (headless_split_nav.cpp): the fold at a width,
    // a page in a column the host does not show, a pick inside a column,
    // the keyboard sent into the detail.
    static void fold_split(Node& host, double width);
    void size_split_pages(const Node& host);
    bool in_folded_pane(const Node& node);
    std::optional<std::pair<Node*, NavPane>> split_column_of(NodeId node);
    void picked_in_pane(NodeId node);
    void focused_in_pane(NodeId node);
    // Focus goes to a node in a window at once, as GTK's does; a request for
    // a node in no window waits until the node is put in one.
    bool in_window(NodeId node);
    void give_focus(NodeId node);
    void take_waiting_focus();
    void take_window_size(NodeId window, double width, double height);
    void report_content_size(NodeId window, Size content);
    // The content size of a window of that outer size and least content size.
    Size window_content(Size outer, std::optional<Size> minimum) const;
    bool below_top_of_stack(NodeId node_id, const Node& node);
    void push_stack_page(NodeId parent, NodeId child);
    // The page on top takes the title; what its header shows (none on the first page).
    void title_top_page(const StackPages& stack, const nav_command::SetTitle& title);
    std::optional<std::string> shown_stack_title(const StackPages& stack);
    void leave_stack(NodeId node);
    std::optional<NodeId> holder_of(NodeId node_id, const Node& node) const;
    bool shown_in_window(NodeId node);
    bool sensitive_in_window(NodeId node);
    // A list's or outline's rows and selection, as its widget shows them.
    void read_rows(NodeId node, NativeReadout& readout);
    std::string cell_texts(NodeId cell);
    // A list or outline given the keyboard puts it on its selected row
    // (headless_row_keys.cpp).
    void keyboard_to_selected_row(NodeId node);
    void press_list_key(NodeId list, ListSim& sim, const KeyEvent& press);
    void press_outline_key(NodeId outline, OutlineSim& sim, const KeyEvent& press);

    // A value set on the control by the framework, as the renderer sets it.
    static void show_input_value(Node& node, double value);
    void note(std::string_view operation);
    bool shows_dark() const;
    Node* live(NodeId id) { return m_nodes.find_as<Node>(id); }
    // What goes with a released node beside its slot.
    void forget(NodeId id);
    void attach(NodeId parent, NodeId child, std::size_t index);
    NodeId create_cell_root(std::shared_ptr<LayoutDelegate> delegate);
    void remove_cell(Cell cell);
    // A list or outline node goes with its cells.
    void forget_cells_of(NodeId id);
    // The width a cell is measured at: its own, else its list's, else the first window's.
    double cell_width(NodeId list, const Cell& cell);
    // A height override comes first, then the fixed height, else the content's.
    RowHeights measure_cell(Cell& cell, double width, std::optional<double> fixed_height = std::nullopt);

    // The layout pass.
    Size measure_node(NodeId id, Proposal proposal);
    void place_node(NodeId id, Rect frame);
    std::optional<double> node_baseline(NodeId id, double width, double height);

    std::shared_ptr<Record> m_record;
    NodeSlots m_nodes;
    ElementIdNames m_element_id_names;
    std::unordered_map<NodeId, std::shared_ptr<const MenuBuilder>> m_menus;
    std::unordered_map<std::uint64_t, DialogRequest> m_open_dialogs;
    bool m_layout_dirty = false;
    std::unordered_map<NodeId, ListSim> m_lists;
    std::unordered_map<NodeId, OutlineSim> m_outlines;
    std::optional<NodeId> m_focus_request;  // waiting for its node to be in a window
};

} // namespace kuv::testing
