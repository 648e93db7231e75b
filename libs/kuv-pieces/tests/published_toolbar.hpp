// The ids of the items in every window's bar, once the bars are rebuilt.
#pragma once

#include <kuv/menu/toolbar.hpp>

#include <string>
#include <vector>

namespace kuv::testing {

inline std::vector<std::string> published_ids() {
    toolbar::rebuild();
    std::vector<std::string> ids;
    for (const auto& item : toolbar::published_items()) ids.push_back(item.id);
    return ids;
}

} // namespace kuv::testing
