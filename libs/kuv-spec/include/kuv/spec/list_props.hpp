// What a list node ("kuv.list") is created with. A list created without
// this record gets the defaults: rows as tall as their content, nothing
// selectable, no reordering, no pinned headers, no separators.
#pragma once

#include <optional>

namespace kuv {

struct ListProps {
    // None: every row as tall as its content.
    std::optional<double> row_height{};
    bool selectable = false;
    bool reorderable = false;
    bool pinned_headers = false;
    bool separators = false;
};

} // namespace kuv
