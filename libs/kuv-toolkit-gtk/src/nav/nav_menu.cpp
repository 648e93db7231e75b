// Rows are rebuilt only when an update cannot be shown in place, so a
// title or badge change keeps the row widgets (and the user's focus and
// hover on them). A row with a menu opens it on a secondary click, a long
// press or the Menu key; its actions reach the handlers of their ids. A row
// with progress shows a bar after its title; a drag takes only the rows the
// drag flags call movable. A menu told its open state shows it on a toggle
// above the rows. The rows are one stop of the tab chain, as a list view's
// are: Tab leaves them, the arrow keys move between them.
#include "nav_menu.hpp"

#include "arrangement.hpp"
#include "menu_open_toggle.hpp"

#include "../images/icon_cache.hpp"
#include "../lib/toolkit_state.hpp"
#include "../lib/store_widgets.hpp"
#include "../lists/list_tab.hpp"
#include "../menus/menus_private.hpp"
#include "../tree/accessible_name.hpp"

#include <kuv/spec/list_props.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace kuv::gtk::nav {

// A menu's record in the renderer's state.
struct NavMenu {
    // Item i of `items` is the row at position i here, so row lookups go by index. The two must
    // change together.
    GtkWidget* list_box = nullptr;
    std::uint64_t node_key = 0;
    std::vector<NavMenuItem> items;
    // The selection last shown or reported, kept beside GTK's own so that a repeated choice is not
    // reported again.
    std::optional<std::uint32_t> selection;
    // Null when rows cannot be moved. build_rows then makes no row draggable, which is why
    // drop_row can call the guard without a null check.
    std::shared_ptr<const NavMenuMoveGuard> move_guard;
    NavMenuDragFlags drag;
    // Entries name their row by position, in no required order.
    std::vector<NavProgressEntry> progress;
    // Optional only because the toggle needs the node key to be built. create_nav_menu fills it
    // before the record is registered, so functions that look the record up use it unchecked.
    std::optional<MenuOpenToggle> open_toggle;
    // Set while the code itself changes rows or the selection, since GTK emits "row-selected" for
    // those changes as well; on_row_selected ignores it then.
    MuteFlag mute;

    // The fraction a row shows; none without a present entry.
    std::optional<double> fraction_at(std::uint32_t index) const {
        // With two entries for one position the first counts. An entry that is not present hides
        // the bar just as a missing one does.
        const auto entry = std::ranges::find(progress, std::uint64_t{index}, &NavProgressEntry::position);
        if (entry == progress.end() || !entry->present) return std::nullopt;
        return entry->fraction;
    }
    // Empty flags let every row move; otherwise a row past their end stays put. With flags {true,
    // false}, row 0 moves and rows 1 and 2 do not.
    bool movable(std::uint32_t index) const { return drag.movable.empty() || (index < drag.movable.size() && drag.movable[index]); }
};

namespace {

constexpr int menu_margin = 4;
constexpr int first_header_margin = 2;
constexpr int header_margin = 10;
constexpr int progress_width = 40;

// Null for a widget that is no registered menu. The key is the outer scroller that create_nav_menu
// returns, not the list box.
std::shared_ptr<NavMenu> menu_of(GtkWidget* widget) {
    return detail::toolkit_state().nav_menus.get(widget).value_or(nullptr);
}

// The one place that decides a row's shape, for building as well as for updating in place. The
// fraction counts by its presence, so a progress of 0 still needs a box.
bool needs_box(const NavMenuItem& item, std::optional<double> fraction) {
    return item.icon || item.badge || item.trailing_icon || fraction;
}

GtkWidget* new_progress_bar(double fraction) {
    GtkWidget* bar = gtk_progress_bar_new();
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar), fraction);
    gtk_widget_add_css_class(bar, "kuv-row-progress");
    gtk_widget_set_size_request(bar, progress_width, -1);
    gtk_widget_set_valign(bar, GTK_ALIGN_CENTER);
    return bar;
}

GtkWidget* new_title_label(const std::string& title) {
    GtkWidget* label = gtk_label_new(title.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    // The title takes the spare width, which pushes badge, bar and trailing icon to the row's end.
    gtk_widget_set_hexpand(label, TRUE);
    return label;
}

// The tint is resolved to a colour here and now, so a later change of what it resolves to shows
// only once the row is filled again, as refresh_nav_menus does.
GtkWidget* row_icon(const std::string& name, const std::optional<Color>& tint) {
    return images::named_icon_image(name, tint ? std::optional(tint->resolve()) : std::nullopt);
}

// Appends to a box that must be empty. The order is relied on elsewhere: retitle_row expects the
// title first, or second after an icon, and the badge right behind it.
void fill_row(GtkWidget* box, const NavMenuItem& item, std::optional<double> fraction) {
    if (item.icon) {
        GtkWidget* icon = row_icon(*item.icon, item.tint);
        hide_decoration(icon);  // the row is named by its title
        gtk_widget_set_margin_start(icon, 2);
        gtk_box_append(GTK_BOX(box), icon);
    }
    gtk_box_append(GTK_BOX(box), new_title_label(item.title));
    if (item.badge) {
        GtkWidget* badge = gtk_label_new(item.badge->c_str());
        gtk_widget_add_css_class(badge, "dim-label");
        gtk_widget_add_css_class(badge, "numeric");
        gtk_widget_set_halign(badge, GTK_ALIGN_END);
        gtk_box_append(GTK_BOX(box), badge);
    }
    if (fraction) gtk_box_append(GTK_BOX(box), new_progress_bar(*fraction));
    if (item.trailing_icon) {
        GtkWidget* icon = row_icon(*item.trailing_icon, item.trailing_tint);
        gtk_widget_set_halign(icon, GTK_ALIGN_END);
        gtk_box_append(GTK_BOX(box), icon);
    }
}

GtkWidget* new_row_content(const NavMenuItem& item, std::optional<double> fraction) {
    if (!needs_box(item, fraction)) return new_title_label(item.title);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    fill_row(box, item, fraction);
    return box;
}

// GTK answers -1 for a row that is in no list box; that becomes none.
std::optional<std::uint32_t> row_index(GtkWidget* row) {
    const int index = gtk_list_box_row_get_index(GTK_LIST_BOX_ROW(row));
    return index < 0 ? std::nullopt : std::optional(static_cast<std::uint32_t>(index));
}

// Shows a selection without reporting it to the node. None, or an index without a row, clears the
// list's selection.
void select_row(NavMenu& menu, std::optional<std::uint32_t> index) {
    menu.mute.while_set([&] {
        GtkListBox* list = GTK_LIST_BOX(menu.list_box);
        GtkListBoxRow* row = index ? gtk_list_box_get_row_at_index(list, static_cast<int>(*index)) : nullptr;
        if (row != nullptr) gtk_list_box_select_row(list, row);
        else gtk_list_box_unselect_all(list);
    });
    // Written here because the muted handler does not record it. The index is kept even when no
    // row was found for it.
    menu.selection = index;
}

// Declared early because the calls form a circle: a drop handler calls drop_row, which calls
// build_rows, which calls make_draggable for the new rows.
bool drop_row(const std::shared_ptr<NavMenu>& menu, std::uint32_t from, std::uint32_t to);

// A dragged row offers its index; the row it is dropped on asks the guard.
void make_draggable(const std::shared_ptr<NavMenu>& menu, GtkWidget* row) {
    GtkDragSource* source = gtk_drag_source_new();
    gtk_drag_source_set_actions(source, GDK_ACTION_MOVE);
    connect<GdkContentProvider*(GtkDragSource*, double, double)>(
        source, "prepare", nullptr, [](GtkDragSource* drag, double, double) -> GdkContentProvider* {
            // The position is read when the drag starts, not when the row was built. Without a
            // position no content is offered and no drag begins.
            GtkWidget* dragged = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(drag));
            const auto index = row_index(dragged);
            return index ? gdk_content_provider_new_typed(G_TYPE_UINT, *index) : nullptr;
        });
    gtk_widget_add_controller(row, GTK_EVENT_CONTROLLER(source));

    // Source and target agree on a plain unsigned index as the dragged value.
    GtkDropTarget* target = gtk_drop_target_new(G_TYPE_UINT, GDK_ACTION_MOVE);
    // The handler lives as long as the row's controller; a strong pointer would keep the menu's
    // record alive with it.
    std::weak_ptr<NavMenu> weak = menu;
    connect<gboolean(GtkDropTarget*, const GValue*, double, double)>(
        target, "drop", FALSE, [weak](GtkDropTarget* drop, const GValue* value, double, double) -> gboolean {
            // Holds the record for the whole drop, during which drop_row removes the very row this
            // handler belongs to.
            auto alive = weak.lock();
            const auto to = row_index(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(drop)));
            if (!alive || !to || !G_VALUE_HOLDS_UINT(value)) return FALSE;
            return drop_row(alive, g_value_get_uint(value), *to) ? TRUE : FALSE;
        });
    gtk_widget_add_controller(row, GTK_EVENT_CONTROLLER(target));
}

// A row reads as its title and its badge, not as the icon beside them.
void name_row(GtkListBoxRow* row, const NavMenuItem& item) {
    set_accessible_name(GTK_WIDGET(row), joined_row_texts({item.title, item.badge.value_or(std::string())}));
}

// Replaces all rows and with them the list's selection, so a caller that wants one must call
// select_row afterwards.
void build_rows(const std::shared_ptr<NavMenu>& menu) {
    GtkListBox* list = GTK_LIST_BOX(menu->list_box);
    menu->mute.while_set([&] {
        // A removed row takes its menu's popover with it.
        while (GtkListBoxRow* row = gtk_list_box_get_row_at_index(list, 0)) gtk_list_box_remove(list, GTK_WIDGET(row));
        for (std::uint32_t index = 0; index < menu->items.size(); ++index) {
            const NavMenuItem& item = menu->items[index];
            // The list box wraps the content in a row of its own, so the row has to be fetched
            // back by its index.
            gtk_list_box_append(list, new_row_content(item, menu->fraction_at(index)));
            GtkWidget* row = GTK_WIDGET(gtk_list_box_get_row_at_index(list, static_cast<int>(index)));
            name_row(GTK_LIST_BOX_ROW(row), item);
            if (!item.menu.empty()) detail::set_context_menu(row, item.menu);
            // A row that is not movable gets neither drag source nor drop target, so nothing can
            // be dropped on it either.
            if (menu->move_guard && menu->movable(index)) make_draggable(menu, row);
        }
    });
    // Header texts come from `items`, which GTK does not watch, so it has to be told to ask
    // update_header again.
    gtk_list_box_invalidate_headers(list);
}

// Where a row ends up when the row `from` moves to `to`.
std::uint32_t index_after_move(std::uint32_t index, std::uint32_t from, std::uint32_t to) {
    // Moving row 1 to 3 turns 1 into 3, 2 into 1 and 3 into 2, while 0 and 4 stay. Moving row 3 to
    // 1 turns 3 into 1, 1 into 2 and 2 into 3.
    if (index == from) return to;
    if (from < index && index <= to) return index - 1;
    if (to <= index && index < from) return index + 1;
    return index;
}

// Carries out a move in the record, the rows and the selection, then reports it. False, with
// nothing changed, for a drop on the same row, an index out of range or a move the guard refuses.
bool drop_row(const std::shared_ptr<NavMenu>& menu, std::uint32_t from, std::uint32_t to) {
    const auto count = menu->items.size();
    if (from == to || from >= count || to >= count) return false;
    if (!(*menu->move_guard)(from, to)) return false;
    NavMenuItem moved = std::move(menu->items[from]);
    // `to` is the final position, so it needs no correction after the erase: in A B C D, moving 0
    // to 2 leaves B C D, and inserting at 2 gives B C A D.
    menu->items.erase(menu->items.begin() + from);
    menu->items.insert(menu->items.begin() + to, std::move(moved));
    build_rows(menu);
    // The rebuild lost the selection, and the selected item may have a new position: with row 2
    // selected, a move from 0 to 2 selects row 1.
    if (menu->selection) select_row(*menu, index_after_move(*menu->selection, from, to));
    // Sent last, so a handler that answers with an update meets items, rows and selection already
    // in the new order.
    deliver_event(menu->node_key, ev::RowMoved{from, to});
    return true;
}

// Whether a box row built for `shown` has the parts `item` needs: the same
// icons in the same tints, and a badge exactly when it had one.
bool same_parts(const NavMenuItem& shown, const NavMenuItem& item) {
    // Badges are compared by presence only, since retitle_row can change their text. Progress is
    // left out because an items update does not touch it, so the bar already in the box still
    // fits.
    return shown.icon == item.icon && shown.tint == item.tint && shown.trailing_icon == item.trailing_icon &&
           shown.trailing_tint == item.trailing_tint && shown.badge.has_value() == item.badge.has_value();
}

// A row made anew from its item and progress; its menu and drag stay.
void rebuild_row_content(NavMenu& menu, std::uint32_t index) {
    GtkListBoxRow* row = gtk_list_box_get_row_at_index(GTK_LIST_BOX(menu.list_box), static_cast<int>(index));
    if (row == nullptr || index >= menu.items.size()) return;
    // Menu and drag controllers hang on the row, and only its child is replaced. This also lets a
    // row change between plain label and box when progress comes or goes.
    gtk_list_box_row_set_child(row, new_row_content(menu.items[index], menu.fraction_at(index)));
    name_row(row, menu.items[index]);
}

// The title and badge of a box row filled for an item with the same parts:
// only their texts change, so a new count neither loads icons again nor
// makes widgets.
void retitle_row(GtkWidget* box, const NavMenuItem& item) {
    // Finds the parts by the order fill_row appends them in; a change there must be made here too.
    GtkWidget* title = gtk_widget_get_first_child(box);
    if (item.icon) title = gtk_widget_get_next_sibling(title);
    gtk_label_set_text(GTK_LABEL(title), item.title.c_str());
    if (item.badge) gtk_label_set_text(GTK_LABEL(gtk_widget_get_next_sibling(title)), item.badge->c_str());
}

// A row shows a new item in place when it keeps its shape: a plain title
// stays a label, a row with extras stays a box. Its menu is made anew.
bool update_row_in_place(NavMenu& menu, std::uint32_t index, const NavMenuItem& shown) {
    // `menu.items` must already hold the new item; `shown` is the one the row was built for. False
    // means the row has the wrong shape or is missing, and the caller then rebuilds the whole
    // list.
    GtkListBoxRow* row = gtk_list_box_get_row_at_index(GTK_LIST_BOX(menu.list_box), static_cast<int>(index));
    if (row == nullptr) return false;
    GtkWidget* child = gtk_list_box_row_get_child(row);
    const NavMenuItem& item = menu.items[index];
    const auto fraction = menu.fraction_at(index);
    if (!needs_box(item, fraction)) {
        if (!GTK_IS_LABEL(child)) return false;
        gtk_label_set_text(GTK_LABEL(child), item.title.c_str());
    } else {
        if (!GTK_IS_BOX(child)) return false;
        if (same_parts(shown, item)) {
            retitle_row(child, item);
        } else {
            while (GtkWidget* part = gtk_widget_get_first_child(child)) gtk_box_remove(GTK_BOX(child), part);
            fill_row(child, item, fraction);
        }
    }
    // Passed on even when empty, unlike in build_rows, because this row may still carry the menu
    // of the item it showed before.
    detail::set_context_menu(GTK_WIDGET(row), item.menu);
    name_row(row, item);
    return true;
}

// Tries the rows named in `changed` in place and falls back to build_rows. Rows not named there
// are left alone, so the list has to name each item that differs; an empty one leads to a rebuild.
void show_items(const std::shared_ptr<NavMenu>& menu, const nav_menu_update::Items& update) {
    const bool same_count = update.items.size() == menu->items.size();
    // Drag controllers are attached only in build_rows, so new drag flags cannot be shown in
    // place.
    const bool same_drag = update.drag == menu->drag;
    menu->drag = update.drag;
    // The old items are kept for the comparison in same_parts, which decides whether a row's icons
    // can stay.
    const std::vector<NavMenuItem> shown = std::exchange(menu->items, update.items);
    bool in_place = same_count && same_drag && !update.changed.empty();
    menu->mute.while_set([&] {
        for (std::uint32_t index : update.changed) {
            // One failure ends the attempt. Rows already updated do no harm, as build_rows then
            // replaces them all.
            if (!in_place) break;
            in_place = index < menu->items.size() && update_row_in_place(*menu, index, shown[index]);
        }
    });
    if (in_place) gtk_list_box_invalidate_headers(GTK_LIST_BOX(menu->list_box));
    else build_rows(menu);
    // Comes after the rows, because a rebuild clears the selection and the index refers to the new
    // items.
    select_row(*menu, update.selected);
}

// Only the rows whose shown progress changed are made anew.
void show_progress(NavMenu& menu, std::vector<NavProgressEntry> entries) {
    std::vector<std::optional<double>> before;
    // Taken before the entries are replaced, as fraction_at reads the current ones.
    for (std::uint32_t index = 0; index < menu.items.size(); ++index) before.push_back(menu.fraction_at(index));
    menu.progress = std::move(entries);
    menu.mute.while_set([&] {
        for (std::uint32_t index = 0; index < menu.items.size(); ++index) {
            // Differs when a bar appears, goes or moves: none to 0 counts as a change, as does 0.4
            // to 0.5.
            if (before[index] != menu.fraction_at(index)) rebuild_row_content(menu, index);
        }
    });
}

// Section headers: a label above every row whose item names one.
void update_header(GtkListBoxRow* row, GtkListBoxRow*, gpointer data) noexcept {
    // GTK calls this from C code, which an exception must not pass through.
    process::ffi_guard([&] {
        // `data` is the heap-allocated weak pointer from create_nav_menu. Once the record is gone
        // the row counts as having no header.
        auto alive = static_cast<std::weak_ptr<NavMenu>*>(data)->lock();
        const auto index = row_index(GTK_WIDGET(row));
        const bool has_header = alive && index && *index < alive->items.size() && alive->items[*index].header;
        if (!has_header) {
            if (gtk_list_box_row_get_header(row) != nullptr) gtk_list_box_row_set_header(row, nullptr);
            return;
        }
        const std::string& text = *alive->items[*index].header;
        GtkWidget* existing = gtk_list_box_row_get_header(row);
        // A header label already in place is kept and gets new text only when it differs.
        if (existing != nullptr && GTK_IS_LABEL(existing)) {
            if (text != gtk_label_get_text(GTK_LABEL(existing))) gtk_label_set_text(GTK_LABEL(existing), text.c_str());
            return;
        }
        GtkWidget* header = gtk_label_new(text.c_str());
        gtk_widget_add_css_class(header, "heading");
        gtk_widget_add_css_class(header, "dim-label");
        gtk_label_set_xalign(GTK_LABEL(header), 0);
        // The first row's header has no rows above to be set apart from, so it gets 2 pixels
        // instead of 10.
        gtk_widget_set_margin_top(header, *index == 0 ? first_header_margin : header_margin);
        gtk_widget_set_margin_bottom(header, 2);
        gtk_widget_set_margin_start(header, menu_margin);
        gtk_list_box_row_set_header(row, header);
    });
}

// GTK calls this when it drops the header function, which frees the weak pointer that
// create_nav_menu allocated.
void forget_header_data(gpointer data) noexcept { delete static_cast<std::weak_ptr<NavMenu>*>(data); }

// Reports a choice made by the user. Changes under the mute flag, a cleared selection and the row
// already recorded are not reported.
void on_row_selected(NavMenu& menu, GtkListBoxRow* row) {
    if (menu.mute.is_set() || row == nullptr) return;
    const auto index = row_index(GTK_WIDGET(row));
    if (!index || menu.selection == index) return;
    // Recorded before the event goes out, so an update made in answer to it is not overwritten
    // afterwards.
    menu.selection = index;
    deliver_event(menu.node_key, ev::Selected{static_cast<std::int64_t>(*index)});
}

} // namespace

GtkWidget* create_nav_menu(const NavMenuProps& props, std::uint64_t node_key) {
    auto menu = std::make_shared<NavMenu>();
    menu->list_box = gtk_list_box_new();
    menu->node_key = node_key;
    menu->items = props.items;
    menu->move_guard = props.move_guard;
    menu->drag = props.drag;
    menu->progress = props.progress;
    GtkListBox* list = GTK_LIST_BOX(menu->list_box);
    gtk_widget_add_css_class(menu->list_box, "navigation-sidebar");
    gtk_widget_set_margin_top(menu->list_box, menu_margin);
    gtk_widget_set_margin_bottom(menu->list_box, menu_margin);
    gtk_list_box_set_selection_mode(list, GTK_SELECTION_SINGLE);
    lists::leave_on_tab(menu->list_box);
    // Set before the rows are built, so the first rows get their headers too. GTK takes over the
    // weak pointer and hands it to forget_header_data.
    gtk_list_box_set_header_func(list, &update_header, new std::weak_ptr<NavMenu>(menu), &forget_header_data);
    build_rows(menu);
    std::weak_ptr<NavMenu> weak = menu;
    connect<void(GtkListBox*, GtkListBoxRow*)>(menu->list_box, "row-selected", [weak](GtkListBox*, GtkListBoxRow* row) {
        if (auto alive = weak.lock()) on_row_selected(*alive, row);
    });
    if (props.selected) select_row(*menu, props.selected);

    // Stays hidden until a NavMenuToggled update arrives. It shares the scroller with the list, so
    // it scrolls along with the rows.
    menu->open_toggle.emplace(node_key);
    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(content), menu->open_toggle->widget());
    gtk_box_append(GTK_BOX(content), menu->list_box);

    GtkWidget* scrolled = lists::new_rows_scroller(content);
    // The registry takes over this function's strong pointer, while the handlers hold weak ones.
    // `menu` is empty from here on.
    detail::toolkit_state().nav_menus.insert(scrolled, std::move(menu));
    return scrolled;
}

// Does nothing for a widget that is no menu. An update is new items, a selection or, as the
// remaining case, progress.
void update_nav_menu(GtkWidget* widget, const NavMenuUpdate& update) {
    const auto menu = menu_of(widget);
    if (!menu) return;
    if (const auto* items = std::get_if<nav_menu_update::Items>(&update)) show_items(menu, *items);
    else if (const auto* select = std::get_if<nav_menu_update::Select>(&update)) select_row(*menu, select->index);
    else show_progress(*menu, std::get<nav_menu_update::Progress>(update).entries);
}

void update_nav_menu(GtkWidget* widget, const NavMenuToggled& toggled) {
    if (const auto menu = menu_of(widget)) menu->open_toggle->show(toggled.on);
}

// Fills the box rows again from unchanged items, so their icons and tints are looked up anew.
// Plain title rows have neither and are skipped; the row widgets, their menus and the selection
// stay.
void refresh_nav_menus() {
    for (GtkWidget* widget : widgets_in(detail::toolkit_state().nav_menus)) {
        const auto menu = menu_of(widget);
        if (!menu) continue;
        menu->mute.while_set([&] {
            for (std::uint32_t index = 0; index < menu->items.size(); ++index) {
                const NavMenuItem& item = menu->items[index];
                const auto fraction = menu->fraction_at(index);
                GtkListBoxRow* row = gtk_list_box_get_row_at_index(GTK_LIST_BOX(menu->list_box), static_cast<int>(index));
                GtkWidget* box = row ? gtk_list_box_row_get_child(row) : nullptr;
                if (!needs_box(item, fraction) || !box || !GTK_IS_BOX(box)) continue;
                while (GtkWidget* part = gtk_widget_get_first_child(box)) gtk_box_remove(GTK_BOX(box), part);
                fill_row(box, item, fraction);
            }
        });
    }
}

// Counts the rows really in the list rather than the recorded items, and reads GTK's own
// selection, so the answer is what is on screen. `selected` keeps its default when no row is
// selected.
std::optional<ShownChoice> shown_menu_rows(GtkWidget* widget) {
    GtkListBox* list = nav_menu_list(widget);
    if (!list) return std::nullopt;
    ShownChoice shown;
    while (gtk_list_box_get_row_at_index(list, static_cast<int>(shown.options))) ++shown.options;
    if (GtkListBoxRow* row = gtk_list_box_get_selected_row(list))
        shown.selected = static_cast<std::uint64_t>(gtk_list_box_row_get_index(row));
    return shown;
}

std::optional<std::size_t> nav_menu_item_count(GtkWidget* widget) {
    auto menu = menu_of(widget);
    return menu ? std::optional(menu->items.size()) : std::nullopt;
}

// None has two causes: the widget is no menu, or its toggle is still hidden because no open state
// was told.
std::optional<bool> shown_menu_open(GtkWidget* widget) {
    auto menu = menu_of(widget);
    return menu ? menu->open_toggle->shown() : std::nullopt;
}

// The list box inside the scroller, or null for a widget that is no menu.
GtkListBox* nav_menu_list(GtkWidget* widget) {
    auto menu = menu_of(widget);
    return menu ? GTK_LIST_BOX(menu->list_box) : nullptr;
}

} // namespace kuv::gtk::nav
