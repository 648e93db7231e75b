// An outline node over a real GtkListView and tree list model, shown over
// the whole window with two levels of rows.
#pragma once

#include "lists/outline_view.hpp"
#include "native_list_fixture.hpp"

#include <kuv/list/outline_driver.hpp>

#include <memory>
#include <optional>
#include <vector>

namespace kuv::gtk::testing {

// Rows 1 to 5 at the top; each has the children 10 x id + 1 to 3, which have none.
inline std::shared_ptr<kuv::OutlineDriver> two_level_driver() {
    // The functions below capture nothing, so a test may change fields of the returned driver,
    // such as `multiple_selection`, before it passes it to `show_outline`.
    auto driver = std::make_shared<kuv::OutlineDriver>();
    // An empty parent stands for the top level. Ids below 10 get three children and all others
    // none, which ends the tree at the second level: row 2 has three, row 21 has none.
    driver->child_count = [](std::optional<RowId> parent) -> std::uint64_t { return !parent ? 5 : *parent < 10 ? 3 : 0; };
    // `n` counts from zero: the first child of row 2 is 2 * 10 + 0 + 1 = 21, and the last top row
    // is 4 + 1 = 5. `n` is not checked against `child_count`.
    driver->child_at = [](std::optional<RowId> parent, std::uint64_t n) -> std::optional<RowId> {
        return parent ? *parent * 10 + n + 1 : n + 1;
    };
    driver->row_builder = [](RowId row, NodeId cell) {
        // The owner is made first because the label is created under it; it then goes back with
        // the cell content.
        const kuv::Owner owner = kuv::create_owner();
        kuv::with_tree([&](kuv::Tree& tree) {
            const NodeId label = tree.create_node("kuv.label", kuv::AnyValue{}, nullptr, {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, owner);
            tree.append_child(cell, label);
            tree.apply_update(label, kuv::label_update::Text{KeyedList::row_text(row)}, kuv::Relayout::Yes);
        });
        return kuv::CellContent{owner, nullptr};
    };
    return driver;
}

// `show_outline` must run before `ids` or `row_at`, since both read the list through `outer`,
// which it sets.
class NativeOutline : public NativeListTest {
protected:
    NodeId show_outline(std::shared_ptr<kuv::OutlineDriver> driver = two_level_driver()) {
        const NodeId outline = kuv::with_tree([&](kuv::Tree& t) {
            const NodeId made = t.create_node("kuv.tree", kuv::AnyValue{}, std::make_shared<FillDelegate>(),
                                              {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, kuv::root_owner());
            t.append_child(root, made);
            t.layout_if_needed();
            // The handler is in place before the driver is configured, so an event raised while
            // the outline fills would land in `seen` too.
            t.set_event_handler(made, std::make_shared<const kuv::EventHandler>([this](const kuv::Event& event) {
                seen.push_back(event);
            }));
            return made;
        });
        kuv::tree::outline_configure(outline, std::move(driver));
        outer = widget_of(outline);
        gtk_window_present(GTK_WINDOW(window));
        // The check does not stop the test, because a fatal gtest assertion cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(run_until([&] { return ids() == std::vector<RowId>{1, 2, 3, 4, 5}; }));
        return outline;
    }

    std::vector<RowId> ids() {
        std::vector<RowId> shown;
        for (const lists::OutlineRow& row : lists::outline_rows(outer)) shown.push_back(row.id);
        return shown;
    }

    // The model row at a position, as the user's clicks reach it.
    GtkTreeListRow* row_at(guint position) {
        // Positions count the rows as shown, opened children included: with row 2 open, position 6
        // is row 4.
        GListModel* model = G_LIST_MODEL(gtk_list_view_get_model(kuv::gtk::lists::outline_list_view(outer)));
        auto* row = static_cast<GtkTreeListRow*>(g_list_model_get_item(model, position));
        g_object_unref(row);
        return row;
    }

    // Events in order of arrival. No helper empties it, so sizes checked late in a test include
    // the earlier events.
    std::vector<kuv::Event> seen;
};

} // namespace kuv::gtk::testing
