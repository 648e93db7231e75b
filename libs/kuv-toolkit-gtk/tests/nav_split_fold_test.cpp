// A split navigation host in a narrow window, driven by real clicks and keys:
// one column at a time, the detail after a picked row, back, and the
// sidebar toggle.
#include "nav_fixture.hpp"

#include <kuv/spec/navigation_props.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <array>
#include <optional>

#include "x11_clicks.hpp"

namespace kuv::gtk::testing {
namespace {

class NavSplitFoldTest : public NavTest {
protected:
    void SetUp() override {
        NavTest::SetUp();
        if (window == nullptr) return;
        NavProps props;
        props.list_column_width = 370;
        props.list_column_shown = true;
        host_node = make("kuv.nav", props);
        tree->append_child(root, host_node);
        outer = widget_of(host_node);
        GtkPaned* outer_paned = GTK_PANED(find_widget(outer, [](GtkWidget* widget) { return GTK_IS_PANED(widget); }));
        sidebar = gtk_paned_get_start_child(outer_paned);
        GtkPaned* inner = GTK_PANED(gtk_paned_get_end_child(outer_paned));
        column = gtk_paned_get_start_child(inner);
        detail = gtk_paned_get_end_child(inner);
        // A list in the content column: a row to pick, and a row whose
        // button is not a pick.
        rows = gtk_list_box_new();
        row_label = gtk_label_new("Buy milk");
        gtk_list_box_append(GTK_LIST_BOX(rows), row_label);
        row_button = gtk_button_new_with_label("Done");
        gtk_list_box_append(GTK_LIST_BOX(rows), row_button);
        gtk_widget_set_parent(rows, column);
    }

    void resize(int width) { gtk_widget_set_size_request(outer, width, 400); }
    // Sidebar, content column, detail.
    std::array<bool, 3> shown() const {
        return {gtk_widget_get_visible(sidebar) == TRUE, gtk_widget_get_visible(column) == TRUE,
                gtk_widget_get_visible(detail) == TRUE};
    }
    bool shows(std::array<bool, 3> expected) {
        return run_until([&] { return shown() == expected && gtk_widget_get_width(outer) > 0; });
    }
    GtkWidget* back_button() const {
        return find_widget(detail, [](GtkWidget* widget) {
            return GTK_IS_BUTTON(widget) && g_strcmp0(gtk_button_get_icon_name(GTK_BUTTON(widget)), "go-previous-symbolic") == 0;
        });
    }
    bool back_shown() const { return back_button() != nullptr && gtk_widget_is_visible(back_button()); }
    // Clicks once GTK has given the widget and everything around it a place.
    static void click(GtkWidget* widget) {
        ASSERT_TRUE(run_until([&] {
            for (GtkWidget* at = widget; at != nullptr; at = gtk_widget_get_parent(at))
                if (!gtk_widget_is_visible(at) || gtk_widget_get_width(at) <= 0) return false;
            return true;
        }));
        X11Input().focus(surface_point(widget).window);
        click_widget(widget);
    }

    NodeId host_node;
    GtkWidget* outer = nullptr;
    GtkWidget* sidebar = nullptr;
    GtkWidget* column = nullptr;
    GtkWidget* detail = nullptr;
    GtkWidget* rows = nullptr;
    GtkWidget* row_label = nullptr;
    GtkWidget* row_button = nullptr;
};

constexpr std::array<bool, 3> all_columns{true, true, true};
constexpr std::array<bool, 3> column_alone{false, true, false};
constexpr std::array<bool, 3> detail_alone{false, false, true};
constexpr std::array<bool, 3> sidebar_alone{true, false, false};

TEST_F(NavSplitFoldTest, ANarrowHostShowsOneColumnAndThePickedRowsDetailWithAWayBack) {
    resize(900);
    show();
    ASSERT_TRUE(shows(all_columns));
    EXPECT_FALSE(back_shown());

    resize(400);
    ASSERT_TRUE(shows(column_alone));
    click(row_button);
    run_for(std::chrono::milliseconds(200));
    EXPECT_EQ(shown(), column_alone) << "a control in a row is not a pick";

    click(row_label);
    ASSERT_TRUE(shows(detail_alone));
    ASSERT_TRUE(run_until([&] { return back_shown(); }));
    EXPECT_STREQ(gtk_widget_get_tooltip_text(back_button()), "Back");

    click(back_button());
    ASSERT_TRUE(shows(column_alone));
    EXPECT_FALSE(back_shown());

    // The keyboard picks too.
    GtkWidget* row = gtk_widget_get_ancestor(row_label, GTK_TYPE_LIST_BOX_ROW);
    ASSERT_TRUE(gtk_widget_grab_focus(row));
    const SurfacePoint at = surface_point(row);
    const X11Input input;
    input.focus(at.window);
    input.press_keys({"Return"});
    ASSERT_TRUE(shows(detail_alone));

    resize(900);
    ASSERT_TRUE(shows(all_columns));
    EXPECT_FALSE(back_shown());
}

// A window that opens narrow shows one column from its first frame: no
// frame shows the sidebar where the list is, so the pointer never rests on a
// pane that is gone and a click there reaches the list.
TEST_F(NavSplitFoldTest, AHostThatOpensNarrowShowsOneColumnFromItsFirstFrame) {
    resize(400);
    gtk_widget_realize(window);
    std::optional<std::array<bool, 3>> first_frame;
    GdkFrameClock* clock = gdk_surface_get_frame_clock(gtk_native_get_surface(GTK_NATIVE(window)));
    const gulong painted = connect<void(GdkFrameClock*)>(clock, "after-paint", [&](GdkFrameClock*) {
        if (!first_frame && gtk_widget_get_width(outer) > 0) first_frame = shown();
    });
    show();
    ASSERT_TRUE(run_until([&] { return first_frame.has_value(); }));
    g_signal_handler_disconnect(clock, painted);
    EXPECT_EQ(*first_frame, column_alone);

    // The click the pointer makes without moving, where the sidebar would
    // have been, picks the row under it.
    const SurfacePoint at = surface_point(row_label);
    ASSERT_LT(at.x, 240);
    const X11Input input;
    input.focus(at.window);
    input.move_to(at.window, at.x, at.y);
    input.press();
    input.release();
    EXPECT_TRUE(shows(detail_alone));
}

// A list view's rows that take no activation (a section header, an empty
// list's message) are shown, not picked: only its other rows lead on.
TEST_F(NavSplitFoldTest, ANarrowHostLeadsOnOnlyFromAListViewsActivatableRows) {
    GtkStringList* texts = gtk_string_list_new(nullptr);
    gtk_string_list_append(texts, "Your inbox is clear");
    gtk_string_list_append(texts, "Buy milk");
    GtkListItemFactory* factory = gtk_signal_list_item_factory_new();
    connect<void(GtkListItemFactory*, GtkListItem*)>(factory, "setup", [](GtkListItemFactory*, GtkListItem* item) {
        gtk_list_item_set_child(item, gtk_label_new(nullptr));
    });
    connect<void(GtkListItemFactory*, GtkListItem*)>(factory, "bind", [](GtkListItemFactory*, GtkListItem* item) {
        GtkStringObject* text = GTK_STRING_OBJECT(gtk_list_item_get_item(item));
        gtk_label_set_text(GTK_LABEL(gtk_list_item_get_child(item)), gtk_string_object_get_string(text));
        gtk_list_item_set_activatable(item, gtk_list_item_get_position(item) != 0);
    });
    gtk_widget_unparent(rows);
    GtkWidget* list = gtk_list_view_new(GTK_SELECTION_MODEL(gtk_no_selection_new(G_LIST_MODEL(texts))), factory);
    gtk_widget_set_parent(list, column);
    const auto label_reading = [list](const char* text) {
        return find_widget(list, [text](GtkWidget* widget) {
            return GTK_IS_LABEL(widget) && g_strcmp0(gtk_label_get_text(GTK_LABEL(widget)), text) == 0;
        });
    };
    resize(400);
    show();
    ASSERT_TRUE(shows(column_alone));
    ASSERT_TRUE(run_until([&] { return label_reading("Buy milk") != nullptr; }));

    click(label_reading("Your inbox is clear"));
    run_for(std::chrono::milliseconds(200));
    EXPECT_EQ(shown(), column_alone) << "a row without activation is not a pick";

    click(label_reading("Buy milk"));
    EXPECT_TRUE(shows(detail_alone));
}

TEST_F(NavSplitFoldTest, TheSidebarToggleShowsTheSidebarAloneInANarrowHostAndAPickLeadsOn) {
    GtkWidget* lists = gtk_list_box_new();
    GtkWidget* inbox = gtk_label_new("Inbox");
    gtk_list_box_append(GTK_LIST_BOX(lists), inbox);
    gtk_widget_set_parent(lists, sidebar);
    resize(400);
    show();
    ASSERT_TRUE(shows(column_alone));

    EXPECT_TRUE(tree->toggle_sidebar(host_node));
    ASSERT_TRUE(shows(sidebar_alone));
    click(inbox);
    ASSERT_TRUE(shows(column_alone));

    // Hidden while narrow, the sidebar still comes back once there is room.
    EXPECT_TRUE(tree->toggle_sidebar(host_node));
    EXPECT_TRUE(tree->toggle_sidebar(host_node));
    resize(900);
    ASSERT_TRUE(shows(all_columns));
    EXPECT_TRUE(tree->toggle_sidebar(host_node));
    EXPECT_EQ(shown(), (std::array<bool, 3>{false, true, true}));
    EXPECT_TRUE(tree->toggle_sidebar(host_node));
    EXPECT_EQ(shown(), all_columns);
}

} // namespace
} // namespace kuv::gtk::testing
