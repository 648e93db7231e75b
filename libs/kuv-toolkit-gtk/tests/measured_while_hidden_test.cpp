// A hidden widget is measured once its window is on screen, and stays hidden:
// nothing of it is drawn or mapped meanwhile.
#include "native_tree_fixture.hpp"

#include "frame/measured_while_hidden.hpp"

#include <kuv/layout/layout.hpp>

#include <map>

namespace {

using kuv::NodeId;
using kuv::gtk::testing::NativeTreeTest;
using kuv::gtk::testing::run_until;

// What each counting widget saw: how often GTK measured it, and whether its
// window was on screen the first time.
struct Seen {
    int measures = 0;
    bool window_mapped_first = false;
    bool ever_mapped = false;
};
std::map<GtkWidget*, Seen>& seen() {
    static std::map<GtkWidget*, Seen> widgets;
    return widgets;
}

void count_measure(GtkWidget* widget, GtkOrientation, int, int* minimum, int* natural, int*, int*) {
    Seen& record = seen()[widget];
    if (record.measures++ == 0) record.window_mapped_first = gtk_widget_get_mapped(GTK_WIDGET(gtk_widget_get_root(widget)));
    *minimum = *natural = 24;
}

void allocate_nothing(GtkWidget*, int, int, int) {}

// A widget that counts the measures GTK asks of it.
GtkWidget* counting_widget() {
    GtkWidget* widget = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_layout_manager(widget, gtk_custom_layout_new(nullptr, count_measure, allocate_nothing));
    seen()[widget] = {};
    g_signal_connect(widget, "map", G_CALLBACK(+[](GtkWidget* mapped, gpointer) { seen()[mapped].ever_mapped = true; }),
                     nullptr);
    return widget;
}

class MeasuredWhileHidden : public NativeTreeTest {
protected:
    void TearDown() override {
        NativeTreeTest::TearDown();
        seen().clear();
    }

    // A container node with a counting widget inside, hidden by the tree.
    GtkWidget* hidden_container() {
        container = node("kuv.container", true, std::make_shared<kuv::StackLayout>(0, kuv::StackAlignment::Start, false));
        tree->append_child(root, container);
        GtkWidget* counter = counting_widget();
        gtk_widget_set_parent(counter, widget_of(container));
        tree->set_visible(container, false);
        return counter;
    }

    NodeId container;
};

TEST_F(MeasuredWhileHidden, AHiddenNodeIsMeasuredOnceItsWindowIsOnScreenAndStaysHidden) {
    GtkWidget* counter = hidden_container();
    show();
    ASSERT_TRUE(run_until([&] { return seen()[counter].measures > 0; }));
    EXPECT_TRUE(seen()[counter].window_mapped_first) << "measured before its window was on screen";

    GtkWidget* hidden = widget_of(container);
    EXPECT_FALSE(gtk_widget_get_visible(hidden));
    EXPECT_TRUE(gtk_widget_get_child_visible(hidden));
    EXPECT_FALSE(gtk_widget_get_mapped(hidden));
    EXPECT_FALSE(seen()[counter].ever_mapped);
    EXPECT_TRUE(kuv::gtk::frame::measure_hidden(hidden)) << "a hidden widget in a shown window is measured";

    // Shown by the tree, it is drawn as any other.
    tree->set_visible(container, true);
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(counter); }));
}

// A widget its parent keeps from drawing (a stack's other page) stays so.
TEST_F(MeasuredWhileHidden, KeepsAWidgetItsParentDoesNotDraw) {
    show();
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_fixed_put(GTK_FIXED(host), box, 0, 0);
    GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* counter = counting_widget();
    gtk_box_append(GTK_BOX(page), counter);
    gtk_box_append(GTK_BOX(box), page);
    gtk_widget_set_visible(page, FALSE);
    gtk_widget_set_child_visible(page, FALSE);

    EXPECT_TRUE(kuv::gtk::frame::measure_hidden(page));
    EXPECT_GT(seen()[counter].measures, 0);
    EXPECT_FALSE(gtk_widget_get_visible(page));
    EXPECT_FALSE(gtk_widget_get_child_visible(page));
}

// A stack that shows no page does not take the page being measured.
TEST_F(MeasuredWhileHidden, AStackShowingNoPageKeepsShowingNone) {
    show();
    GtkWidget* stack = gtk_stack_new();
    gtk_fixed_put(GTK_FIXED(host), stack, 0, 0);
    GtkWidget* page = counting_widget();
    gtk_widget_set_visible(page, FALSE);
    gtk_stack_add_named(GTK_STACK(stack), page, "only");
    ASSERT_EQ(gtk_stack_get_visible_child(GTK_STACK(stack)), nullptr);

    EXPECT_TRUE(kuv::gtk::frame::measure_hidden(page));
    EXPECT_GT(seen()[page].measures, 0);
    EXPECT_EQ(gtk_stack_get_visible_child(GTK_STACK(stack)), nullptr);
    EXPECT_FALSE(gtk_widget_get_visible(page));
    EXPECT_FALSE(seen()[page].ever_mapped);
}

// Nothing is measured for a widget shown again or one never hidden.
TEST_F(MeasuredWhileHidden, LeavesAWidgetThatIsShown) {
    show();
    GtkWidget* counter = counting_widget();
    gtk_fixed_put(GTK_FIXED(host), counter, 0, 0);
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(counter); }));
    EXPECT_FALSE(kuv::gtk::frame::measure_hidden(counter));
}

} // namespace
