// Outline views: the tree list model, its expanders and selection, and the
// binding of row cells by row id.
#include "outline_view.hpp"

#include "cell_handle.hpp"
#include "list_tab.hpp"
#include "../lib/per_thread.hpp"
#include "../lib/toolkit_state.hpp"

#include "../menus/menus_private.hpp"
#include "../input/event_modifiers.hpp"

#include <kuv/core/core_state.hpp>
#include <kuv/core/event.hpp>
#include <kuv/toolkit-gtk/cell.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>
#include <kuv/toolkit-gtk/menus.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <string>
#include <unordered_map>

namespace kuv::gtk::lists {

// The record behind one outline. The toolkit's table keeps it under the node key, while signal
// handlers and deferred work hold it weakly and give up once it is gone. The `expanded` and
// `selected` members hold what is wanted and outlive each model, so a rebuilt model can be brought
// back to them.
struct OutlineState {
    std::uint64_t node_key = 0;
    // The scrolled window around the view, which the readouts name.
    WeakRef<GtkWidget> outer;
    GtkListView* list_view = nullptr;
    std::shared_ptr<const NativeOutlineConfig> config;
    // May name rows the model does not hold at the moment, such as children of a collapsed row;
    // sync_expansion passes over those and leaves their ids here.
    std::set<RowId> expanded;
    // Holds the order the framework gave, or display order after the user changed the selection.
    // focus_outline goes by the first entry.
    std::vector<RowId> selected;
    // True while the renderer itself changes expansion or selection.
    bool muted = false;
    GtkSelectionModel* selection = nullptr;  // owned by the view
    // The content height of each bound cell, kept for GTK's measuring.
    std::unordered_map<GtkWidget*, double> heights;
};

namespace {

// Returns a shared pointer rather than a reference into the table, so the caller can work on the
// record after the borrow has ended.
std::shared_ptr<OutlineState> outline_state_for(std::uint64_t node_key) {
    const auto outlines = detail::toolkit_state().outlines.borrow();
    const auto found = outlines->find(node_key);
    return found == outlines->end() ? nullptr : found->second;
}

// The outline whose scrolled window this is.
std::shared_ptr<OutlineState> outline_state_of(GtkWidget* outer) {
    if (outer == nullptr) return nullptr;
    const auto outlines = detail::toolkit_state().outlines.borrow();
    for (const auto& [node_key, state] : *outlines)
        if (state->outer.is(outer)) return state;
    return nullptr;
}

// The tree row hands out a new reference to its item, or null once the row has left the model. The
// id is parsed before that reference is dropped, because the text belongs to the item.
std::optional<RowId> key_of(GtkTreeListRow* row) {
    GObject* item = static_cast<GObject*>(gtk_tree_list_row_get_item(row));
    if (item == nullptr) return std::nullopt;
    std::optional<RowId> id;
    if (GTK_IS_STRING_OBJECT(item)) id = row_id_of(gtk_string_object_get_string(GTK_STRING_OBJECT(item)));
    g_object_unref(item);
    return id;
}

// Without a parent this lists the top-level rows. A position for which the configuration has no id
// is skipped, so the list can be shorter than child_count. The caller takes over the returned
// reference.
GListModel* row_ids(const NativeOutlineConfig& config, std::optional<RowId> parent) {
    GtkStringList* ids = gtk_string_list_new(nullptr);
    const std::uint64_t count = config.child_count(parent);
    for (std::uint64_t n = 0; n < count; ++n) {
        if (const auto id = config.child_at(parent, n)) gtk_string_list_append(ids, std::to_string(*id).c_str());
    }
    return G_LIST_MODEL(ids);
}

// Rows without children get no child model, so they cannot be expanded.
GListModel* child_model(gpointer item, gpointer data) noexcept {
    return process::ffi_guard(static_cast<GListModel*>(nullptr), [&]() -> GListModel* {
        // This is the heap copy made in rebuild_model, not the record's current configuration: a
        // model keeps asking the configuration it was built from, even after another has been
        // installed.
        const auto& config = *static_cast<std::shared_ptr<const NativeOutlineConfig>*>(data);
        if (!GTK_IS_STRING_OBJECT(item)) return nullptr;
        const auto id = row_id_of(gtk_string_object_get_string(GTK_STRING_OBJECT(item)));
        if (!id || config->child_count(*id) == 0) return nullptr;
        return row_ids(*config, *id);
    });
}

// Visits the rows in display order, parents before their children. Each row arrives with a
// reference of its own, released after the visit, so a visitor that wants to keep a row must take
// another.
void for_each_row(OutlineState& state, const std::function<void(GtkTreeListRow*, guint)>& visit) {
    if (!state.selection) return;
    // The count is read again each time: expanding a row adds rows after it.
    for (guint position = 0; position < g_list_model_get_n_items(G_LIST_MODEL(state.selection)); ++position) {
        auto* row = static_cast<GtkTreeListRow*>(g_list_model_get_item(G_LIST_MODEL(state.selection), position));
        if (row == nullptr) continue;
        visit(row, position);
        g_object_unref(row);
    }
}

// One pass is enough for nested rows. With rows 1 and 2 at positions 0 and 1, expanding row 1 with
// children 3 and 4 puts those at positions 1 and 2 and moves row 2 to position 3; the loop then
// reaches 3 and 4 and can expand them too.
void sync_expansion(OutlineState& state) {
    // GTK announces the change while the setter runs, so the mute keeps the handler from
    // watch_expansion from reporting the framework's own change as the user's.
    state.muted = true;
    for_each_row(state, [&](GtkTreeListRow* row, guint) {
        const auto id = key_of(row);
        if (!id) return;
        const bool wanted = state.expanded.contains(*id);
        if (gtk_tree_list_row_is_expandable(row) && gtk_tree_list_row_get_expanded(row) != wanted)
            gtk_tree_list_row_set_expanded(row, wanted);
    });
    state.muted = false;
}

// Clears the selection, then adds the wanted rows one by one. `selected` itself stays as it is, so
// a wanted row with no place in the model is still remembered for the next sync.
void sync_selection(OutlineState& state) {
    if (!state.selection) return;
    state.muted = true;
    gtk_selection_model_unselect_all(state.selection);
    // A single selection keeps the first wanted row shown.
    const bool several = GTK_IS_MULTI_SELECTION(state.selection);
    bool selected_one = false;
    // Display order decides which row a single selection gets, not the order in `selected`: with 7
    // and 3 wanted and rows 3, 5, 7 shown, row 3 is selected.
    for_each_row(state, [&](GtkTreeListRow* row, guint position) {
        const auto id = key_of(row);
        if (!id || std::ranges::find(state.selected, *id) == state.selected.end() || (selected_one && !several)) return;
        gtk_selection_model_select_item(state.selection, position, FALSE);
        selected_one = true;
    });
    state.muted = false;
}

// Reads the ids from the model in display order. There must be a selection model;
// outline_selection checks for one first. The bitset comes with a reference of its own, as does
// each row, and both are released here.
std::vector<RowId> selected_ids(OutlineState& state) {
    std::vector<RowId> ids;
    GtkBitset* selected = gtk_selection_model_get_selection(state.selection);
    GtkBitsetIter iter;
    guint position = 0;
    for (bool more = gtk_bitset_iter_init_first(&iter, selected, &position); more;
         more = gtk_bitset_iter_next(&iter, &position)) {
        auto* row = static_cast<GtkTreeListRow*>(g_list_model_get_item(G_LIST_MODEL(state.selection), position));
        if (!row) continue;
        if (const auto id = key_of(row)) ids.push_back(*id);
        g_object_unref(row);
    }
    gtk_bitset_unref(selected);
    return ids;
}

// Takes the tree model over. Several rows are selected with Ctrl and Shift;
// a single selection starts empty and can be emptied.
GtkSelectionModel* new_selection_model(GListModel* tree, bool multiple) {
    if (multiple) return GTK_SELECTION_MODEL(gtk_multi_selection_new(tree));
    GtkSingleSelection* single = gtk_single_selection_new(tree);
    // With autoselect on, GTK would choose a row by itself whenever none is selected.
    gtk_single_selection_set_autoselect(single, FALSE);
    gtk_single_selection_set_can_unselect(single, TRUE);
    // A new single selection has already chosen its first row: the
    // outline shows only the rows the program or the user selects.
    gtk_single_selection_set_selected(single, GTK_INVALID_LIST_POSITION);
    return GTK_SELECTION_MODEL(single);
}

// Builds a fresh model and attaches it to the view, then applies the remembered expansion and
// selection. reload_outline runs it from an idle callback, as attaching a model makes GTK bind
// rows.
void rebuild_model(const std::shared_ptr<OutlineState>& state) {
    if (!state->config) return;
    // The tree model may ask for children at any time in its life, so it gets its own shared
    // pointer to the configuration, deleted by the callback below when the model lets go of its
    // data.
    auto* held = new std::shared_ptr<const NativeOutlineConfig>(state->config);
    // The first FALSE turns off passthrough, so the model's items are GtkTreeListRow objects,
    // which the casts in for_each_row and selected_ids depend on. The second turns off autoexpand:
    // rows start collapsed until sync_expansion opens the wanted ones.
    GtkTreeListModel* tree = gtk_tree_list_model_new(
        row_ids(*state->config, std::nullopt), FALSE, FALSE, &child_model, held,
        [](gpointer data) { delete static_cast<std::shared_ptr<const NativeOutlineConfig>*>(data); });
    GtkSelectionModel* selection = new_selection_model(G_LIST_MODEL(tree), state->config->multiple_selection);
    // A strong pointer in the handler would let the view's own model keep the record alive after
    // forget_outline.
    const std::weak_ptr<OutlineState> weak = state;
    connect<void(GtkSelectionModel*, guint, guint)>(selection, "selection-changed", [weak](GtkSelectionModel*, guint, guint) {
        const auto alive = weak.lock();
        if (!alive || alive->muted) return;
        alive->selected = selected_ids(*alive);
        deliver_event(alive->node_key, ev::SelectionChanged{alive->selected});
    });
    state->selection = selection;
    state->muted = true;
    gtk_list_view_set_model(state->list_view, state->selection);
    state->muted = false;
    // The view took its own reference when the model was set. Dropping the one from creation
    // leaves the view as owner, and state->selection as a plain pointer to it.
    g_object_unref(selection);
    // Expansion comes first: a selected row under a collapsed parent has no position in the model
    // until the parent is open, so sync_selection could not find it.
    sync_expansion(*state);
    sync_selection(*state);
}

// Gives the cell two callbacks. The first runs with the width the cell was laid out at, stores the
// size with the configuration and notes the resulting height; the second answers measuring from
// `heights`, with 0 for a cell that has no entry.
void install_layout(const std::weak_ptr<OutlineState>& weak, GtkWidget* cell, RowId id) {
    cell::set_layout(
        cell,
        [weak, id](GtkWidget* laid_out, double width) {
            run_or_defer([weak, id, cell = WeakRef<GtkWidget>(laid_out), width] {
                const auto alive = weak.lock();
                const auto widget = cell.get();
                if (!alive || !widget || !alive->config) return;
                alive->config->store_cell_size(id, width);
                const double height = alive->config->cached_cell_size(id, width);
                // A cell without an entry gets one of 0 here, so its first real height counts as a
                // change.
                double& known = alive->heights[widget.get()];
                // The known height is left alone when the difference is ignored, so small steps
                // cannot add up unseen: from 40, a height of 40.2 is dropped, but a following 40.3
                // differs by 0.3 and is taken.
                if (std::abs(known - height) <= 0.25) return;
                known = height;
                // The resize waits for an idle callback so that it is not requested in the middle
                // of the layout that led to it. The cell may be gone by then, hence the weak
                // reference.
                defer_idle([cell] {
                    if (auto still = cell.get()) gtk_widget_queue_resize(still.get());
                });
            });
        },
        [weak](GtkWidget* measured) {
            const auto alive = weak.lock();
            if (!alive) return 0.0;
            const auto found = alive->heights.find(measured);
            return found == alive->heights.end() ? 0.0 : found->second;
        });
}

// GTK may bind the same tree row many times as it scrolls in and out. The mark on the row object
// limits it to one handler; otherwise one click on the arrow would be reported several times.
void watch_expansion(const std::weak_ptr<OutlineState>& weak, GtkTreeListRow* row) {
    if (g_object_get_data(G_OBJECT(row), "kuv-watched")) return;
    g_object_set_data(G_OBJECT(row), "kuv-watched", GINT_TO_POINTER(1));
    connect<void(GObject*, GParamSpec*)>(row, "notify::expanded", [weak](GObject* object, GParamSpec*) {
        const auto alive = weak.lock();
        if (!alive || alive->muted) return;
        auto* changed = GTK_TREE_LIST_ROW(object);
        const auto id = key_of(changed);
        if (!id) return;
        const bool expanded = gtk_tree_list_row_get_expanded(changed);
        // The wanted set follows the user before the event goes out, so a later rebuild keeps the
        // row as the user left it.
        if (expanded) alive->expanded.insert(*id);
        else alive->expanded.erase(*id);
        deliver_event(alive->node_key, ev::TreeRowExpanded{*id, expanded});
    });
}

// Connects the expander to its tree row, which gives it the indent and the arrow, and then has the
// configuration fill the cell inside. The widgets are those made in the factory's "setup" handler.
void bind_row(const std::weak_ptr<OutlineState>& weak, GtkListItem* item) {
    auto* row = GTK_IS_TREE_LIST_ROW(gtk_list_item_get_item(item)) ? GTK_TREE_LIST_ROW(gtk_list_item_get_item(item)) : nullptr;
    GtkWidget* expander = gtk_list_item_get_child(item);
    if (!row || !GTK_IS_TREE_EXPANDER(expander)) return;
    gtk_tree_expander_set_list_row(GTK_TREE_EXPANDER(expander), row);
    const auto id = key_of(row);
    if (!id) return;
    watch_expansion(weak, row);
    GtkWidget* cell = gtk_tree_expander_get_child(GTK_TREE_EXPANDER(expander));
    if (!cell) return;
    // This may run after the bind has returned, so the outline, the cell and the configuration are
    // looked up and checked again inside.
    run_or_defer([weak, id = *id, cell = WeakRef<GtkWidget>(cell)] {
        const auto alive = weak.lock();
        const auto widget = cell.get();
        if (!alive || !widget || !alive->config) return;
        alive->config->build_cell(id, cell_handle(widget.get()));
        // Set before the layout callbacks are installed, so measuring has the cached height to
        // answer with before the first layout.
        alive->heights[widget.get()] = alive->config->cached_cell_size(id, 0);
        install_layout(alive, widget.get(), id);
        gtk_widget_queue_resize(widget.get());
    });
}

// The row id shown at a point of the view: the expander of the row the
// picked widget lies in.
std::optional<RowId> row_at_point(GtkListView* view, double x, double y) {
    // Picking gives the deepest widget at the point, often something inside the cell, so the
    // search climbs from there. It ends without a row at the view itself, as for a press on the
    // empty space below the rows.
    for (GtkWidget* widget = gtk_widget_pick(GTK_WIDGET(view), x, y, GTK_PICK_DEFAULT);
         widget != nullptr && widget != GTK_WIDGET(view); widget = gtk_widget_get_parent(widget)) {
        if (!GTK_IS_TREE_EXPANDER(widget)) continue;
        GtkTreeListRow* row = gtk_tree_expander_get_list_row(GTK_TREE_EXPANDER(widget));
        return row ? key_of(row) : std::nullopt;
    }
    return std::nullopt;
}

// The row id of the row that holds the keyboard focus, and that row's
// middle in the view.
std::optional<std::pair<RowId, graphene_point_t>> focused_row(GtkListView* view) {
    // Climbs from the focused widget to the direct child of the view, which is the row's widget.
    // If the focus is on the view itself or outside it, the climb runs out of parents and there is
    // no focused row.
    GtkWidget* focus = gtk_root_get_focus(gtk_widget_get_root(GTK_WIDGET(view)));
    while (focus != nullptr && gtk_widget_get_parent(focus) != GTK_WIDGET(view)) focus = gtk_widget_get_parent(focus);
    GtkWidget* expander = focus ? gtk_widget_get_first_child(focus) : nullptr;
    if (!expander || !GTK_IS_TREE_EXPANDER(expander)) return std::nullopt;
    GtkTreeListRow* row = gtk_tree_expander_get_list_row(GTK_TREE_EXPANDER(expander));
    const auto id = row ? key_of(row) : std::nullopt;
    // The middle is in the row's own coordinates and is then translated: a row 200 wide and 30
    // high whose top lies at 60 in the view gives (100, 15), which becomes (100, 75).
    const graphene_point_t middle{static_cast<float>(gtk_widget_get_width(focus)) / 2,
                                  static_cast<float>(gtk_widget_get_height(focus)) / 2};
    graphene_point_t in_view{};
    if (!id || !gtk_widget_compute_point(focus, GTK_WIDGET(view), &middle, &in_view)) return std::nullopt;
    return std::pair(*id, in_view);
}

void show_row_menu(const std::weak_ptr<OutlineState>& weak, std::optional<RowId> id, double x, double y) {
    const auto state = weak.lock();
    if (!state || !state->config || !state->config->row_menu || !id) return;
    // The menu is framework code: nothing of the state is held while it runs.
    const auto config = state->config;
    GtkWidget* view = GTK_WIDGET(state->list_view);
    const MenuModel entries = config->row_menu(*id);
    if (entries.empty()) return;
    popup_menu(popover_menu_for(view, entries), x, y, 1, 1);
}

// A secondary click or a long press on a row opens the row's menu at the
// press point; the Menu key (Shift+F10) the focused row's at its middle.
void add_row_menu_gestures(GtkWidget* view, const std::weak_ptr<OutlineState>& weak) {
    // Shared by the click and the long press; a press that hits no row passes an empty id, on
    // which show_row_menu does nothing.
    const auto at_point = [weak](GtkEventController* controller, double x, double y) {
        GtkListView* list = GTK_LIST_VIEW(gtk_event_controller_get_widget(controller));
        show_row_menu(weak, row_at_point(list, x, y), x, y);
    };
    GtkGesture* click = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), GDK_BUTTON_SECONDARY);
    connect<void(GtkGestureClick*, int, double, double)>(click, "pressed", [at_point](GtkGestureClick* gesture, int, double x, double y) {
        at_point(GTK_EVENT_CONTROLLER(gesture), x, y);
    });
    gtk_widget_add_controller(view, GTK_EVENT_CONTROLLER(click));
    GtkGesture* long_press = gtk_gesture_long_press_new();
    connect<void(GtkGestureLongPress*, double, double)>(long_press, "pressed", [at_point](GtkGestureLongPress* gesture, double x, double y) {
        at_point(GTK_EVENT_CONTROLLER(gesture), x, y);
    });
    gtk_widget_add_controller(view, GTK_EVENT_CONTROLLER(long_press));
    GtkEventController* keys = gtk_event_controller_key_new();
    connect<gboolean(GtkEventControllerKey*, guint, guint, GdkModifierType)>(
        keys, "key-pressed", FALSE, [weak](GtkEventControllerKey* controller, guint keyval, guint, GdkModifierType state) -> gboolean {
            if (!detail::is_menu_key(keyval, state)) return FALSE;
            GtkListView* list = GTK_LIST_VIEW(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller)));
            const auto focused = focused_row(list);
            // Without a focused row the key goes on to other handlers. With one it counts as
            // handled, even when the row's menu turns out to have no entries.
            if (!focused) return FALSE;
            show_row_menu(weak, focused->first, focused->second.x, focused->second.y);
            return TRUE;
        });
    gtk_widget_add_controller(view, keys);
}

void unbind_row(const std::weak_ptr<OutlineState>& weak, GtkListItem* item) {
    GtkWidget* expander = gtk_list_item_get_child(item);
    if (!GTK_IS_TREE_EXPANDER(expander)) return;
    GtkTreeListRow* row = gtk_tree_expander_get_list_row(GTK_TREE_EXPANDER(expander));
    // The id has to be read before the expander is detached from its row on the next line.
    // Detaching happens even when the outline's record is already gone.
    const auto id = row ? key_of(row) : std::nullopt;
    gtk_tree_expander_set_list_row(GTK_TREE_EXPANDER(expander), nullptr);
    const auto state = weak.lock();
    if (!state || !id || !state->config) return;
    // GTK reuses the cell for other rows, so the height of the row that leaves must not be used to
    // measure the next one.
    if (GtkWidget* cell = gtk_tree_expander_get_child(GTK_TREE_EXPANDER(expander))) state->heights.erase(cell);
    run_or_defer([config = state->config, id = *id] { config->refresh_cell(id); });
}

} // namespace

// std::from_chars takes no leading plus, so one is removed first. The whole text must be the
// number: "+42" gives 42, while "", "+", "++4", "42x" and a number too large for RowId give none.
std::optional<RowId> row_id_of(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    RowId id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return id;
}

// The view starts without a model; rows appear after configure_outline. The nesting made in
// "setup", with the expander as the item's child and the cell inside it, is what the binding,
// focus and lookup functions walk through.
GtkWidget* new_outline_view(std::uint64_t node_key) {
    auto state = std::make_shared<OutlineState>();
    state->node_key = node_key;
    const std::weak_ptr<OutlineState> weak = state;
    GtkListItemFactory* factory = gtk_signal_list_item_factory_new();
    connect<void(GtkListItemFactory*, GtkListItem*)>(factory, "setup", [](GtkListItemFactory*, GtkListItem* item) {
        GtkWidget* expander = gtk_tree_expander_new();
        // Rows that cannot be expanded are indented by the width of the missing arrow, so their
        // content lines up with that of their expandable siblings.
        gtk_tree_expander_set_indent_for_icon(GTK_TREE_EXPANDER(expander), TRUE);
        GtkWidget* cell = cell::new_cell();
        gtk_widget_set_hexpand(cell, TRUE);
        gtk_widget_set_overflow(cell, GTK_OVERFLOW_HIDDEN);
        gtk_tree_expander_set_child(GTK_TREE_EXPANDER(expander), cell);
        gtk_list_item_set_child(item, expander);
    });
    connect<void(GtkListItemFactory*, GtkListItem*)>(
        factory, "bind", [weak](GtkListItemFactory*, GtkListItem* item) { bind_row(weak, item); });
    connect<void(GtkListItemFactory*, GtkListItem*)>(
        factory, "unbind", [weak](GtkListItemFactory*, GtkListItem* item) { unbind_row(weak, item); });
    GtkWidget* view = gtk_list_view_new(nullptr, factory);
    gtk_widget_add_css_class(view, "kuv-list");
    gtk_list_view_set_single_click_activate(GTK_LIST_VIEW(view), FALSE);
    // Reports the display position, not the row id. The modifiers are noted before the event is
    // delivered, while the GTK event that caused it is still current.
    connect<void(GtkListView*, guint)>(view, "activate", [node_key](GtkListView* activated, guint position) {
        input::note_modifiers_of_current_event(GTK_WIDGET(activated));
        deliver_event(node_key, ev::RowActivated{position});
    });
    state->list_view = GTK_LIST_VIEW(view);
    add_row_menu_gestures(view, weak);
    connect<void(GtkWidget*)>(view, "realize", [](GtkWidget* realized) { land_on_selected_row(realized); });
    GtkWidget* scrolled = new_rows_scroller(view);
    gtk_widget_set_vexpand(scrolled, TRUE);
    state->outer = WeakRef<GtkWidget>(scrolled);
    // The record it replaces goes after the table is free again.
    std::shared_ptr<OutlineState> replaced;
    {
        auto outlines = detail::toolkit_state().outlines.borrow();
        replaced = std::exchange((*outlines)[node_key], std::move(state));
    }
    return scrolled;
}

void forget_outline(std::uint64_t node_key) {
    // The tree may let go of its nodes at thread exit, after the state went.
    auto* toolkit = detail::per_thread_if_alive<detail::ToolkitState>();
    if (!toolkit) return;
    std::shared_ptr<OutlineState> removed;
    {
        auto outlines = toolkit->outlines.borrow();
        if (const auto found = outlines->find(node_key); found != outlines->end()) {
            // Moved out so that the record is destroyed after the borrow ends; dropping its
            // configuration while the table is borrowed could run code that needs the table.
            removed = std::move(found->second);
            outlines->erase(found);
        }
    }
}

bool is_outline_view(GtkWidget* outer) { return outline_state_of(outer) != nullptr; }

// Tries the item widgets the view has now, which need not include the selected row if it is
// scrolled far away. In that case, or when the row refuses the focus, the view itself is asked,
// and the result is still true.
bool focus_outline(GtkWidget* outer) {
    const auto state = outline_state_of(outer);
    if (!state) return false;
    GtkWidget* view = GTK_WIDGET(state->list_view);
    const auto selected = state->selected.empty() ? std::nullopt : std::optional(state->selected.front());
    for (GtkWidget* item = gtk_widget_get_first_child(view); item && selected; item = gtk_widget_get_next_sibling(item)) {
        GtkWidget* expander = gtk_widget_get_first_child(item);
        GtkTreeListRow* row = expander && GTK_IS_TREE_EXPANDER(expander)
                                  ? gtk_tree_expander_get_list_row(GTK_TREE_EXPANDER(expander))
                                  : nullptr;
        if (row && key_of(row) == selected && gtk_widget_grab_focus(item)) return true;
    }
    gtk_widget_grab_focus(view);
    return true;
}

void configure_outline(std::uint64_t node_key, std::shared_ptr<const NativeOutlineConfig> config) {
    const auto state = outline_state_for(node_key);
    if (!state) return;
    // The new configuration counts at once, but the model follows in an idle callback. Rows bound
    // in between still belong to the old model and are filled from the new configuration.
    state->config = std::move(config);
    reload_outline(node_key);
}

// The model changes outside the tree's use: GTK binds rows while it changes.
void reload_outline(std::uint64_t node_key) {
    const auto state = outline_state_for(node_key);
    if (!state) return;
    defer_idle([weak = std::weak_ptr(state)] {
        if (const auto alive = weak.lock()) rebuild_model(alive);
    });
}

void set_outline_row_expanded(std::uint64_t node_key, RowId row, bool expanded) {
    const auto state = outline_state_for(node_key);
    if (!state) return;
    // Recorded now and applied later, so several calls before the idle callback are all covered by
    // the first sync, and the following ones find nothing left to change.
    if (expanded) state->expanded.insert(row);
    else state->expanded.erase(row);
    defer_idle([weak = std::weak_ptr(state)] {
        if (const auto alive = weak.lock()) sync_expansion(*alive);
    });
}

void select_outline_row(std::uint64_t node_key, RowId row) { set_outline_selection(node_key, {row}); }

void set_outline_selection(std::uint64_t node_key, std::vector<RowId> rows) {
    const auto state = outline_state_for(node_key);
    if (!state) return;
    // Replaces the whole selection; an empty list clears it. The sync is muted, so no
    // SelectionChanged goes out for it.
    state->selected = std::move(rows);
    defer_idle([weak = std::weak_ptr(state)] {
        if (const auto alive = weak.lock()) sync_selection(*alive);
    });
}

// Children of a collapsed row are not in the model and so not in the result. Row 1 expanded over
// row 3, followed by row 2, gives depths 0, 1, 0.
std::vector<OutlineRow> outline_rows(GtkWidget* outer) {
    std::vector<OutlineRow> rows;
    const auto state = outline_state_of(outer);
    if (!state) return rows;
    for_each_row(*state, [&](GtkTreeListRow* row, guint) {
        if (const auto id = key_of(row))
            rows.push_back({*id, gtk_tree_list_row_get_depth(row), gtk_tree_list_row_get_expanded(row) != FALSE});
    });
    return rows;
}

// Reads the model rather than `selected`, so a selection just set shows up here after its idle
// callback has run.
std::vector<RowId> outline_selection(GtkWidget* outer) {
    const auto state = outline_state_of(outer);
    return state && state->selection ? selected_ids(*state) : std::vector<RowId>{};
}

GtkListView* outline_list_view(GtkWidget* outer) {
    const auto state = outline_state_of(outer);
    return state ? state->list_view : nullptr;
}

// Each item widget of the view holds an expander around its row's cell.
std::map<RowId, GtkWidget*> outline_bound_cells(GtkWidget* outer) {
    std::map<RowId, GtkWidget*> cells;
    GtkListView* view = outline_list_view(outer);
    if (!view) return cells;
    for (GtkWidget* item = gtk_widget_get_first_child(GTK_WIDGET(view)); item; item = gtk_widget_get_next_sibling(item)) {
        GtkWidget* expander = gtk_widget_get_first_child(item);
        if (!expander || !GTK_IS_TREE_EXPANDER(expander)) continue;
        // An item widget kept for reuse has no tree row after unbind_row and is left out.
        GtkTreeListRow* row = gtk_tree_expander_get_list_row(GTK_TREE_EXPANDER(expander));
        const auto id = row ? key_of(row) : std::nullopt;
        GtkWidget* cell = gtk_tree_expander_get_child(GTK_TREE_EXPANDER(expander));
        if (id && cell) cells[*id] = cell;
    }
    return cells;
}

} // namespace kuv::gtk::lists
