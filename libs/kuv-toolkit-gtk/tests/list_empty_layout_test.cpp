// A list given no height in a column takes room for what it shows, so what
// follows the list stands below the empty view's message or the last row,
// not over them.
#include "controls_fixture.hpp"

#include "../src/lists/list_view.hpp"

#include <kuv/pieces/button.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/list.hpp>
#include <kuv/pieces/modifiers.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::gtk::testing {
namespace {

using ListEmptyLayout = Controls;

TEST_F(ListEmptyLayout, AButtonAfterAnEmptyListStandsBelowItsEmptyView) {
    using Names = kuv::List<std::string, std::string>;
    // The source yields no names, so the list has only its empty view to take its height from.
    auto names = Names(kuv::ListSource<std::string, std::string>([] { return std::vector<std::string>{}; },
                                                                 [](const std::string& name) { return name; }),
                       [](kuv::RowSignals<std::string, std::string>) { return kuv::erase(kuv::label("row")); })
                     .empty([] {
                         // A wrapping label's height depends on the width it is given, so the room
                         // the list needs is known only once its width is.
                         return kuv::erase(kuv::label("Nothing here yet. Names you add are listed here.").wrap()
                                           | kuv::padding(12.0) | kuv::fill(kuv::FillAxis::Horizontal));
                     });
    mount(column(group(std::move(names) | kuv::fill(kuv::FillAxis::Horizontal), button("Add a name", [] {})), 6));
    show();
    GtkWidget* button = first_of_type(host, GTK_TYPE_BUTTON);
    ASSERT_NE(button, nullptr);
    // Searched anew on each call, since the empty view may come only after some turns of the main
    // loop. The first overlay under the host that has one answers.
    const auto empty_view = [&]() -> GtkWidget* {
        std::vector<GtkWidget*> lists;
        collect_of_type(host, GTK_TYPE_OVERLAY, lists);
        for (GtkWidget* list : lists)
            if (GtkWidget* view = lists::empty_view_of(list)) return view;
        return nullptr;
    };
    graphene_rect_t view_bounds{}, button_bounds{};
    const auto laid_out = [&] {
        // As a program's turns do, after each drain.
        kuv::with_tree([](kuv::Tree& t) { t.layout_if_needed(); });
        GtkWidget* view = empty_view();
        // A height of 10 or less counts as not laid out yet. Both bounds are taken relative to the
        // host, so their y values can be compared directly.
        return view && gtk_widget_get_height(view) > 10 && gtk_widget_compute_bounds(view, host, &view_bounds) &&
               gtk_widget_compute_bounds(button, host, &button_bounds);
    };
    // Waiting for the view first tells a view that never showed from a button in the wrong place.
    ASSERT_TRUE(run_until(laid_out)) << "the empty view did not show";
    // Measures again on every try, as the layout may take several frames to settle. A view at y 0
    // with a height of 60 needs the button at 60 or lower down. On failure the message prints the
    // bounds last measured.
    EXPECT_TRUE(run_until([&] {
        return laid_out() && button_bounds.origin.y >= view_bounds.origin.y + view_bounds.size.height;
    })) << "the view ends at " << view_bounds.origin.y + view_bounds.size.height << ", the button starts at "
        << button_bounds.origin.y;
}

TEST_F(ListEmptyLayout, AButtonAfterAListWithRowsStandsBelowItsLastRow) {
    using Names = kuv::List<std::string, std::string>;
    auto names = Names(kuv::ListSource<std::string, std::string>([] { return std::vector<std::string>{"Ada", "Grace"}; },
                                                                 [](const std::string& name) { return name; }),
                       [](kuv::RowSignals<std::string, std::string>) {
                           // The minimum height of 48 is also what the check below uses to tell a
                           // laid out row from one without its height yet.
                           return kuv::erase(kuv::label("A name") | kuv::min_height(48.0));
                       });
    mount(column(group(std::move(names) | kuv::fill(kuv::FillAxis::Horizontal), button("Add a name", [] {})), 6));
    show();
    GtkWidget* button = first_of_type(host, GTK_TYPE_BUTTON);
    ASSERT_NE(button, nullptr);
    // The list view's rows, top to bottom.
    const auto rows = [&] {
        // Rows are told by their CSS name, which leaves out other children a list view may have.
        std::vector<GtkWidget*> views, shown;
        collect_of_type(host, GTK_TYPE_LIST_VIEW, views);
        for (GtkWidget* view : views)
            for (GtkWidget* row = gtk_widget_get_first_child(view); row; row = gtk_widget_get_next_sibling(row))
                if (std::string_view(gtk_widget_get_css_name(row)) == "row")
                    shown.push_back(row);
        return shown;
    };
    graphene_rect_t last_row{}, button_bounds{};
    std::size_t shown_rows = 0;
    // The rows GTK shows, each at its height; the last row is the lowest.
    const auto laid_out = [&] {
        // As a program's turns do, after each drain.
        kuv::with_tree([](kuv::Tree& t) { t.layout_if_needed(); });
        if (!gtk_widget_compute_bounds(button, host, &button_bounds)) return false;
        // The count and the last row outlive a call, so each try starts them afresh; otherwise
        // rows would add up over the tries.
        shown_rows = 0;
        last_row = {};
        for (GtkWidget* row : rows()) {
            graphene_rect_t bounds{};
            if (!gtk_widget_compute_bounds(row, host, &bounds) || bounds.size.height < 48) continue;
            ++shown_rows;
            // The lowest row is found by its position, not by the order of the children. With rows
            // at 0 and 48, each 48 high, the second wins and ends at 96. The comparison includes
            // equality so that a row at y 0 replaces the zeroed bounds.
            if (bounds.origin.y >= last_row.origin.y) last_row = bounds;
        }
        return shown_rows > 0;
    };
    ASSERT_TRUE(run_until(laid_out)) << "no row showed";
    EXPECT_TRUE(run_until([&] {
        // Both rows must be there: with only the first one laid out, a button at 48 would pass
        // although the second row still needs that room.
        return laid_out() && shown_rows == 2 && button_bounds.origin.y >= last_row.origin.y + last_row.size.height;
    })) << shown_rows << " rows shown, the last ends at " << last_row.origin.y + last_row.size.height
        << ", the button starts at " << button_bounds.origin.y;
}

} // namespace
} // namespace kuv::gtk::testing
