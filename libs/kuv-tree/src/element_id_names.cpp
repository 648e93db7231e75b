/*
 * Collects element ids into one shared set, single ids reduced to their base name, and reads them
 * out through `sorted`. Of the toolbar steps, those that insert an item with a non-empty id count.
 */
#include <kuv/element-ids/element_id.hpp>
#include <kuv/tree/element_id_names.hpp>

#include <variant>

namespace kuv {

void ElementIdNames::add(std::string_view element_id) { m_names.emplace(element_id_base_name(element_id)); }

void ElementIdNames::add_menu(const MenuModel& menu) { collect_menu_element_ids(menu, m_names); }

void ElementIdNames::add_header_items(const std::vector<ToolbarOp>& steps) {
    for (const ToolbarOp& step : steps)
        if (const auto* inserted = std::get_if<ToolbarInsert>(&step); inserted && !inserted->item.id.empty())
            add(inserted->item.id);
}

std::vector<std::string> ElementIdNames::sorted() const { return {m_names.begin(), m_names.end()}; }

} // namespace kuv
