// What a list node ("kuv.list") is created with. A list created without
// this record gets the defaults: rows as tall as their content, nothing
// selectable, no reordering, no pinned headers, no separators.
#pragma once

#include <optional>
#include <string>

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

namespace kuv {

// What a standard list row ("kuv.list_item") shows: a leading icon, a title
// with an optional subtitle, a trailing value and a check mark.
struct ListItemProps {
    std::string title{};
    std::string subtitle{};
    std::string value{};
    // A themed icon name; empty for none.
    std::string icon_name{};
    bool checked = false;
};

} // namespace kuv
