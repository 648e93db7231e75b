// The ids of the items in the windows' bars, once the bars are rebuilt.
#pragma once

#include <kuv/menu/toolbar.hpp>

#include <string>
#include <vector>

namespace kuv::testing {

// Every window's.
inline std::vector<std::string> published_ids() {
    toolbar::rebuild();
    std::vector<std::string> ids;
    for (const auto& item : toolbar::published_items()) ids.push_back(item.id);
    return ids;
}

// One window's items that carry an action: the bar each shows in is found
// by its command.
inline std::vector<std::string> published_ids(NodeId window) {
    toolbar::rebuild();
    std::vector<std::string> ids;
    for (const auto& item : toolbar::published_items()) {
        const auto found = toolbar::find_item(item.action);
        if (found && found->window == window) ids.push_back(item.id);
    }
    return ids;
}

} // namespace kuv::testing
