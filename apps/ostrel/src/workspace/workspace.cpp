// The workspace: opens the planner store and lays out its columns, or shows
// why it could not. A Retry changes the key of the root region, so the old
// attempt is torn down whole and the store is opened anew.
#include <ostrel/accounts/accounts.hpp>
#include <ostrel/views/details_pane.hpp>
#include <ostrel/views/item_list.hpp>
#include <ostrel/views/sidebar.hpp>
#include <ostrel/views/workspace.hpp>

#include <kuv/pieces/container.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/pieces/keyed_region.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/reactive/owner.hpp>

#include <utility>

namespace ostrel {

namespace {

// Side columns keep a readable width; the middle one takes the rest.
constexpr double side_column_width = 300;

void add_column(kuv::PieceGroup& columns, const ColumnBuilder& build, const Scene& scene, bool side) {
    if (!build) return;
    if (side)
        columns.push_back(kuv::erase(kuv::column(kuv::group(build(scene))) | kuv::width(side_column_width)
                                     | kuv::fill(kuv::FillAxis::Vertical)));
    else
        columns.push_back(kuv::erase(kuv::column(kuv::group(build(scene))) | kuv::fill(kuv::FillAxis::Both)));
}

} // namespace

WorkspaceColumns standard_columns() { return {.sidebar = planner_sidebar, .list = item_list_column, .details = details_pane}; }

kuv::AnyPieceBox workspace(const WorkspaceColumns& columns, kuv::Signal<std::uint32_t> retries) {
    auto scene = open_planner_store();
    if (!scene) return storage_error_view([retries] { retries.set(retries.get_untracked() + 1); });
    install_planner_menus(*scene);
    start_auto_sync(*scene);
    kuv::PieceGroup shown;
    add_column(shown, columns.sidebar, *scene, true);
    add_column(shown, columns.list, *scene, false);
    add_column(shown, columns.details, *scene, true);
    return kuv::erase(kuv::row(std::move(shown)) | kuv::fill(kuv::FillAxis::Both));
}

kuv::AnyPieceBox root_view(WorkspaceColumns columns) {
    const auto retries = kuv::create_signal(kuv::current_owner(), std::uint32_t{0});
    return kuv::erase(kuv::keyed_region<std::uint32_t>([retries] { return std::optional(retries.get()); },
                                                       [columns = std::move(columns), retries](const std::uint32_t&) {
                                                           return workspace(columns, retries);
                                                       })
                      | kuv::fill(kuv::FillAxis::Both));
}

} // namespace ostrel
