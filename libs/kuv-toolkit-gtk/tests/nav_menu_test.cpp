// The navigation menu through its real list box: rows with icons, badges
// and section headers, updates shown in place, the user's selection, and
// row drags that a guard decides.
#include "list_drops.hpp"
#include "nav_fixture.hpp"

#include "../src/nav/nav_menu.hpp"

#include <kuv/spec/navigation_props.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <memory>
#include <optional>

namespace kuv::gtk::testing {
namespace {

// Everything but the title is optional, and the badge comes before the header, so a row with a
// header alone passes std::nullopt in between, as in item("Work", std::nullopt, "Lists"). The icon
// is not a parameter; tests that want one set it on the result.
NavMenuItem item(std::string title, std::optional<std::string> badge = std::nullopt,
                 std::optional<std::string> header = std::nullopt) {
    NavMenuItem made;
    made.title = std::move(title);
    made.badge = std::move(badge);
    made.header = std::move(header);
    return made;
}

class NavMenuTest : public NavTest {
protected:
    // Mounts the menu under the root and finds its list box, which the row helpers below read, so
    // a test calls this before any of them. It returns void because ASSERT_NE can only be used in
    // a function that returns nothing.
    void build(NavMenuProps props) {
        menu_node = make("kuv.nav_menu", std::move(props));
        tree->append_child(root, menu_node);
        list = nav::nav_menu_list(widget_of(menu_node));
        ASSERT_NE(list, nullptr);
    }
    // GTK answers null for an index past the last row, which a test uses to show that no extra row
    // is left. The row is borrowed from the list box.
    GtkListBoxRow* row(int index) const { return gtk_list_box_get_row_at_index(list, index); }
    // The index must name an existing row, since the row is not checked before its child is read.
    GtkWidget* row_child(int index) const { return gtk_list_box_row_get_child(row(index)); }
    // The title a row shows, whatever its shape.
    std::string title_of(int index) const {
        GtkWidget* child = row_child(index);
        // A plain row's child is the title label itself. Any other row holds a box in which the
        // badge is a label too, so the title is recognised by its horizontal expansion. A row
        // where no such label is found reads as an empty title.
        GtkWidget* label = GTK_IS_LABEL(child) ? child : find_widget(child, [](GtkWidget* widget) {
            return GTK_IS_LABEL(widget) && gtk_widget_get_hexpand(widget);
        });
        return label ? gtk_label_get_text(GTK_LABEL(label)) : "";
    }
    // A row without a header gives nullopt, which keeps it distinct from a header whose text is
    // empty.
    std::optional<std::string> header_of(int index) const {
        GtkWidget* header = gtk_list_box_row_get_header(row(index));
        if (header == nullptr) return std::nullopt;
        return gtk_label_get_text(GTK_LABEL(header));
    }
    // Reduces the menu's events to the indexes of its Selected events, in the order they were
    // delivered. Events of other kinds, such as RowMoved, are passed over.
    std::vector<std::int64_t> selections() const {
        std::vector<std::int64_t> found;
        for (const Event& event : events_for(menu_node))
            if (const auto* selected = event.get<ev::Selected>()) found.push_back(selected->index);
        return found;
    }
    // The items are taken by value, so a test can keep its own copy, alter it and send it again as
    // the next step.
    void update(nav_menu_update::Items items) {
        tree->apply_update(menu_node, std::move(items), kuv::Relayout::No);
    }

    NodeId menu_node;
    // Borrowed from the menu's widget and null until build has run.
    GtkListBox* list = nullptr;
};

TEST_F(NavMenuTest, RowsShowTitlesBadgesIconsAndHeaders) {
    NavMenuProps props;
    NavMenuItem inbox = item("Inbox", "3", "Planner");
    inbox.icon = "mail-inbox-symbolic";
    props.items = {inbox, item("Today"), item("Work", std::nullopt, "Lists")};
    build(props);
    show();
    EXPECT_TRUE(gtk_widget_has_css_class(GTK_WIDGET(list), "navigation-sidebar"));
    // The row with an icon and a badge wraps its parts in a box, while the row with a title alone
    // has the label as its direct child. Going from one form to the other is the change of shape
    // that later forces a rebuild.
    EXPECT_TRUE(GTK_IS_BOX(row_child(0)));
    EXPECT_TRUE(GTK_IS_LABEL(row_child(1)));
    EXPECT_EQ(title_of(0), "Inbox");
    GtkWidget* badge = find_css(row_child(0), "numeric");
    ASSERT_NE(badge, nullptr);
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(badge)), "3");
    EXPECT_NE(find_widget(row_child(0), [](GtkWidget* widget) { return GTK_IS_IMAGE(widget); }), nullptr);
    EXPECT_EQ(header_of(0), "Planner");
    EXPECT_EQ(header_of(1), std::nullopt);
    EXPECT_EQ(header_of(2), "Lists");
    // The header that starts the second section stands 10 pixels below the row before it.
    EXPECT_EQ(gtk_widget_get_margin_top(gtk_list_box_row_get_header(row(2))), 10);
}

TEST_F(NavMenuTest, UpdatesKeepRowsThatKeepTheirShape) {
    NavMenuProps props;
    props.items = {item("Inbox", "3"), item("Today"), item("Work", std::nullopt, "Lists")};
    build(props);
    // These pointers are taken before any update, so comparing them afterwards tells a widget that
    // was changed in place from one that was replaced.
    GtkListBoxRow* first = row(0);
    GtkWidget* today_label = row_child(1);
    GtkWidget* work_header = gtk_list_box_row_get_header(row(2));
    // Held, so a label made anew cannot take its address.
    const auto inbox_badge_held =
        GObjectPtr<GtkWidget>::adopt(GTK_WIDGET(g_object_ref(find_css(row_child(0), "numeric"))));
    GtkWidget* inbox_badge = inbox_badge_held.get();

    // A new badge count and a new title: the same rows and widgets show them.
    nav_menu_update::Items changed;
    // Row 2's header goes from Lists to Projects although only rows 0 and 1 are listed as changed.
    // The header check further down therefore shows that headers follow the items even for rows
    // that are not listed.
    changed.items = {item("Inbox!", "4"), item("Today!"), item("Work", std::nullopt, "Projects")};
    changed.changed = {0, 1};
    update(changed);
    EXPECT_EQ(row(0), first);
    EXPECT_EQ(row_child(1), today_label);
    EXPECT_EQ(title_of(1), "Today!");
    EXPECT_EQ(title_of(0), "Inbox!");
    EXPECT_EQ(find_css(row_child(0), "numeric"), inbox_badge) << "the badge label is reused";
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(inbox_badge)), "4");

    // An icon where there was none: the row gets it, and keeps its title and badge.
    changed.items[0].icon = "mail-inbox-symbolic";
    update(changed);
    EXPECT_EQ(row(0), first);
    // The row itself stays, but its content is looked up afresh from here on instead of through
    // the earlier badge pointer, so these checks hold whether or not the icon made the row rebuild
    // its inside.
    EXPECT_NE(find_widget(row_child(0), [](GtkWidget* widget) { return GTK_IS_IMAGE(widget); }), nullptr);
    EXPECT_EQ(title_of(0), "Inbox!");
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(find_css(row_child(0), "numeric"))), "4");
    changed.items[0].badge = "5";
    update(changed);
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(find_css(row_child(0), "numeric"))), "5")
        << "a row with an icon finds its badge after it";
    EXPECT_EQ(title_of(0), "Inbox!");
    EXPECT_EQ(gtk_list_box_row_get_header(row(2)), work_header) << "a header label is reused";
    EXPECT_EQ(header_of(2), "Projects");

    // A badge on a plain row changes its shape: the menu is built again.
    changed.items[1] = item("Today", "1");
    changed.changed = {1};
    update(changed);
    // Row 0 was not listed as changed, so a new row here shows that the whole list was replaced
    // and not just row 1.
    EXPECT_NE(row(0), first);
    EXPECT_TRUE(GTK_IS_BOX(row_child(1)));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(find_css(row_child(1), "numeric"))), "1");

    // A changed index past the rows rebuilds too, with the new row count.
    changed.items.push_back(item("Someday"));
    changed.changed = {3};
    update(changed);
    EXPECT_EQ(title_of(3), "Someday");
    // Rows 0 to 3 exist after the rebuild, so index 4 must be empty; a row left over from the
    // previous build would show up here.
    EXPECT_EQ(row(4), nullptr);
    // Covers all the updates above, the two rebuilds included: none of them may look like a choice
    // made by the user.
    EXPECT_TRUE(selections().empty()) << "updates are the framework's own";
}

TEST_F(NavMenuTest, SelectionIsReportedOnceAndOnlyForTheUser) {
    NavMenuProps props;
    props.items = {item("Inbox"), item("Today"), item("Work")};
    props.selected = 2;
    build(props);
    EXPECT_EQ(gtk_list_box_get_selected_row(list), row(2));
    // Calling GTK directly goes around apply_update, so the menu sees this as it would a user's
    // choice. Row 2 is selected already, and nothing may be reported.
    gtk_list_box_select_row(list, row(2));
    EXPECT_TRUE(selections().empty()) << "the selected row again";
    gtk_list_box_select_row(list, row(0));
    EXPECT_EQ(selections(), std::vector<std::int64_t>{0});

    // A selection that comes through an update moves the highlight but must not be echoed as an
    // event. Index 1 selects a row and nullopt clears the selection; the reported list still holds
    // just the earlier 0 at the end.
    tree->apply_update(menu_node, nav_menu_update::Select{1}, kuv::Relayout::No);
    EXPECT_EQ(gtk_list_box_get_selected_row(list), row(1));
    tree->apply_update(menu_node, nav_menu_update::Select{std::nullopt}, kuv::Relayout::No);
    EXPECT_EQ(gtk_list_box_get_selected_row(list), nullptr);
    EXPECT_EQ(selections(), std::vector<std::int64_t>{0});
}

TEST_F(NavMenuTest, MenuWithoutItsPropsIsAPlaceholder) {
    // The node has the menu's kind but an empty value where NavMenuProps belong. It is made
    // directly because build insists on finding a list box, and here there must be none.
    menu_node = tree->create_node("kuv.nav_menu", AnyValue{}, std::make_shared<IntrinsicDelegate>(), {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes,
                                  owner);
    EXPECT_EQ(nav::nav_menu_list(widget_of(menu_node)), nullptr);
    EXPECT_TRUE(gtk_widget_has_css_class(widget_of(menu_node), "kuv-placeholder"));
}

// Drops arrive as GTK's drop target hands them: the dragged row's index as
// the value, on the row it was dropped on.
gboolean drop_on(GtkListBoxRow* target_row, guint dragged) {
    // FALSE has two meanings for the caller: the row has no drop target at all, or it has one that
    // refused the drop.
    GtkDropTarget* target = nullptr;
    GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(target_row));
    for (guint i = 0; i < g_list_model_get_n_items(controllers) && target == nullptr; ++i) {
        // g_list_model_get_item hands over a reference, which is released on each pass. The target
        // found stays valid without it because the row owns its controllers.
        auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
        if (GTK_IS_DROP_TARGET(controller)) target = GTK_DROP_TARGET(controller);
        g_object_unref(controller);
    }
    g_object_unref(controllers);
    if (target == nullptr) return FALSE;
    GValue value = G_VALUE_INIT;
    g_value_init(&value, G_TYPE_UINT);
    g_value_set_uint(&value, dragged);
    gboolean accepted = FALSE;
    // The handlers run before this call returns, and their answer lands in accepted. The two
    // coordinates go through variadic arguments and must be doubles, hence 1.0 and not 1.
    g_signal_emit_by_name(target, "drop", &value, 1.0, 1.0, &accepted);
    g_value_unset(&value);
    return accepted;
}

TEST_F(NavMenuTest, DragsMoveRowsOnlyWhereTheGuardAllows) {
    NavMenuProps props;
    props.items = {item("Inbox"), item("Work"), item("Home"), item("Errands")};
    props.selected = 1;
    // Shared, because the guard moves into the menu with the props while the test still reads what
    // it recorded.
    auto asked = std::make_shared<std::vector<std::pair<std::uint32_t, std::uint32_t>>>();
    // The inbox stays first: nothing moves to or from row 0.
    props.move_guard = std::make_shared<const NavMenuMoveGuard>([asked](std::uint32_t from, std::uint32_t to) {
        asked->emplace_back(from, to);
        return from != 0 && to != 0;
    });
    build(props);

    // The guard is asked about 2 to 0 and refuses, so the titles stay where they were and no event
    // is sent.
    EXPECT_FALSE(drop_on(row(0), 2));
    EXPECT_EQ(title_of(0), "Inbox");
    EXPECT_EQ(title_of(2), "Home");
    EXPECT_TRUE(events_for(menu_node).empty());

    // The dragged row takes the index of the row it lands on and those between close up: Inbox,
    // Work, Home, Errands becomes Inbox, Home, Errands, Work.
    EXPECT_TRUE(drop_on(row(3), 1));
    EXPECT_EQ(title_of(1), "Home");
    EXPECT_EQ(title_of(3), "Work");
    EXPECT_EQ(gtk_list_box_get_selected_row(list), row(3)) << "the selection moves with its row";
    const auto delivered = events_for(menu_node);
    // The selection went from row 1 to row 3 along with its row, yet the move is the single event:
    // no Selected event accompanies it.
    ASSERT_EQ(delivered.size(), 1u);
    ASSERT_NE(delivered[0].get<ev::RowMoved>(), nullptr);
    EXPECT_EQ(delivered[0].get<ev::RowMoved>()->from, 1u);
    EXPECT_EQ(delivered[0].get<ev::RowMoved>()->to, 3u);
    EXPECT_EQ(*asked, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{2, 0}, {1, 3}}));

    // Dropping a row on itself asks nothing.
    EXPECT_FALSE(drop_on(row(2), 2));
    // Still the two questions from the drops above.
    EXPECT_EQ(asked->size(), 2u);
}

TEST_F(NavMenuTest, RowsWithoutAGuardCannotBeDragged) {
    NavMenuProps props;
    props.items = {item("Inbox"), item("Work")};
    build(props);
    EXPECT_FALSE(drop_on(row(1), 0));
    EXPECT_EQ(title_of(0), "Inbox");
}

// A drag takes only the rows its flags call movable; the flags follow the rows.
TEST_F(NavMenuTest, OnlyMovableRowsAreDraggedOrDroppedOn) {
    NavMenuProps props;
    props.items = {item("Inbox"), item("Pinned"), item("Work")};
    props.move_guard = std::make_shared<const NavMenuMoveGuard>([](std::uint32_t, std::uint32_t) { return true; });
    // The flags match the items by index. The guard agrees to everything, so any refusal below
    // comes from the flags.
    props.drag.movable = {true, false, true};
    build(props);
    // Looks the row up on each call, because the update below replaces the rows.
    const auto draggable = [&](int index) {
        return controller_of<GtkDragSource>(GTK_WIDGET(row(index)), GTK_TYPE_DRAG_SOURCE) != nullptr;
    };
    EXPECT_TRUE(draggable(0));
    EXPECT_FALSE(draggable(1)) << "a fixed row";
    // Row 0 may be dragged, but a fixed row does not accept a drop either.
    EXPECT_FALSE(drop_on(row(1), 0));
    EXPECT_EQ(title_of(1), "Pinned");

    nav_menu_update::Items refreshed;
    refreshed.items = {item("Inbox"), item("Pinned"), item("Work")};
    // The titles are the same as before and just row 0 is listed, so it is the new flags that make
    // the rows be built again.
    refreshed.changed = {0};
    refreshed.drag.movable = {false, true, true};
    update(refreshed);
    EXPECT_FALSE(draggable(0));
    EXPECT_TRUE(draggable(1)) << "rows made anew for their new flags";
    // Pinned, now movable, goes from index 1 to index 2 and trades places with Work.
    EXPECT_TRUE(drop_on(row(2), 1));
    EXPECT_EQ(title_of(2), "Pinned");
}

} // namespace
} // namespace kuv::gtk::testing
