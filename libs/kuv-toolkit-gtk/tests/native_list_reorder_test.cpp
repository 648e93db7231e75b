// Reordering rows by drag through the real drag source and drop target
// handlers: the list's guard picks where a row lands or refuses the drop.
#include "native_list_fixture.hpp"

namespace {

using kuv::NodeId;
using kuv::gtk::testing::KeyedList;
using kuv::gtk::testing::NativeListTest;
using kuv::gtk::testing::run_until;

template <class Controller>
Controller* controller_of(GtkWidget* widget, GType type) {
    GListModel* controllers = gtk_widget_observe_controllers(widget);
    Controller* found = nullptr;
    for (guint n = 0; n < g_list_model_get_n_items(controllers) && !found; ++n) {
        auto* controller = g_list_model_get_item(controllers, n);
        if (G_TYPE_CHECK_INSTANCE_TYPE(controller, type)) found = static_cast<Controller*>(controller);
        g_object_unref(controller);
    }
    g_object_unref(controllers);
    return found;
}

class NativeListReorder : public NativeListTest {
protected:
    NodeId show() {
        auto driver = source.driver();
        driver->reorder = kuv::ListDriver::Reorder{
            // Nothing goes above the first row.
            [](std::uint64_t, std::uint64_t proposed) -> std::int64_t {
                return proposed == 0 ? -1 : static_cast<std::int64_t>(proposed);
            },
            [this](std::uint64_t from, std::uint64_t to) {
                moves.emplace_back(from, to);
                auto& keys = source.unsent_keys();
                const std::uint64_t moved = keys[from];
                keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(from));
                keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(to), moved);
            }};
        return show_list(source, kuv::ListProps{.reorderable = true}, driver);
    }

    GtkWidget* cell_at(std::uint64_t position) {
        for (const auto& row : snapshot().bound)
            if (row.position == position) return row.cell;
        return nullptr;
    }
    // Starts a drag on the row and drops it in the middle of another.
    gboolean drag(std::uint64_t from, std::uint64_t onto) {
        EXPECT_TRUE(run_until([&] { return cell_at(onto) && gtk_widget_get_height(cell_at(onto)) > 0; }));
        auto* source_controller = controller_of<GtkDragSource>(cell_at(from), GTK_TYPE_DRAG_SOURCE);
        GdkContentProvider* provider = nullptr;
        g_signal_emit_by_name(source_controller, "prepare", 4.0, 4.0, &provider);
        EXPECT_NE(provider, nullptr);
        if (provider) g_object_unref(provider);
        GtkWidget* view = GTK_WIDGET(kuv::gtk::lists::list_view_of(outer));
        graphene_rect_t bounds;
        EXPECT_TRUE(gtk_widget_compute_bounds(gtk_widget_get_parent(cell_at(onto)), view, &bounds));
        GValue value = G_VALUE_INIT;
        g_value_init(&value, G_TYPE_UINT64);
        g_value_set_uint64(&value, from);
        gboolean accepted = FALSE;
        g_signal_emit_by_name(controller_of<GtkDropTarget>(view, GTK_TYPE_DROP_TARGET), "drop", &value, 10.0,
                              static_cast<double>(bounds.origin.y + bounds.size.height / 2), &accepted);
        g_signal_emit_by_name(source_controller, "drag-end", nullptr, FALSE);
        g_value_unset(&value);
        return accepted;
    }

    KeyedList source{30};
    std::vector<std::pair<std::uint64_t, std::uint64_t>> moves;
};

TEST_F(NativeListReorder, ADroppedRowMovesWhereTheGuardLetsIt) {
    show();
    EXPECT_TRUE(drag(3, 1));
    EXPECT_EQ(moves, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{3, 1}}));
    EXPECT_EQ(source.keys()[1], 4u);
    settle(source);
}

TEST_F(NativeListReorder, ARefusedDropMovesNothing) {
    show();
    EXPECT_FALSE(drag(3, 0)) << "the guard refuses the first row";
    EXPECT_TRUE(drag(2, 2)) << "a row dropped on itself is accepted";
    EXPECT_TRUE(moves.empty());
    settle(source);
    EXPECT_EQ(KeyedList::row_text(source.keys()[3]), "Row 4");
}

} // namespace
