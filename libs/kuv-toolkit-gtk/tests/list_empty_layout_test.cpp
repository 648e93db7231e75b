// A list with no rows in a column: its empty view takes room of its own, so
// what follows the list stands below the view's message, not under it.
#include "controls_fixture.hpp"

#include "../src/lists/list_view.hpp"

#include <kuv/pieces/button.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/list.hpp>
#include <kuv/pieces/modifiers.hpp>

#include <string>
#include <vector>

namespace kuv::gtk::testing {
namespace {

using ListEmptyLayout = Controls;

TEST_F(ListEmptyLayout, AButtonAfterAnEmptyListStandsBelowItsEmptyView) {
    using Names = kuv::List<std::string, std::string>;
    auto names = Names(kuv::ListSource<std::string, std::string>([] { return std::vector<std::string>{}; },
                                                                 [](const std::string& name) { return name; }),
                       [](kuv::RowSignals<std::string, std::string>) { return kuv::erase(kuv::label("row")); })
                     .empty([] {
                         return kuv::erase(kuv::label("Nothing here yet. Names you add are listed here.").wrap()
                                           | kuv::padding(12.0) | kuv::fill(kuv::FillAxis::Horizontal));
                     });
    mount(column(group(std::move(names) | kuv::fill(kuv::FillAxis::Horizontal), button("Add a name", [] {})), 6));
    show();
    GtkWidget* button = first_of_type(host, GTK_TYPE_BUTTON);
    ASSERT_NE(button, nullptr);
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
        return view && gtk_widget_get_height(view) > 10 && gtk_widget_compute_bounds(view, host, &view_bounds) &&
               gtk_widget_compute_bounds(button, host, &button_bounds);
    };
    ASSERT_TRUE(run_until(laid_out)) << "the empty view did not show";
    EXPECT_TRUE(run_until([&] {
        return laid_out() && button_bounds.origin.y >= view_bounds.origin.y + view_bounds.size.height;
    })) << "the view ends at " << view_bounds.origin.y + view_bounds.size.height << ", the button starts at "
        << button_bounds.origin.y;
}

} // namespace
} // namespace kuv::gtk::testing
