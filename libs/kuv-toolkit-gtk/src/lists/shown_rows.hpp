// What a list or outline widget shows of its rows, as a readout answers it:
// how many rows it has and which one is selected, and each row it has
// built with its texts and, in an outline, whether it is expanded.
#pragma once

#include <kuv/image/readout.hpp>

#include <gtk/gtk.h>

#include <optional>
#include <vector>

namespace kuv::gtk::lists {

struct ShownRows {
    ShownChoice choice;
    std::vector<ShownListRow> rows;
};

// None for a widget that is neither a list's nor an outline's, and for a
// list while rows it was given wait for their splice.
std::optional<ShownRows> shown_rows(GtkWidget* outer);

} // namespace kuv::gtk::lists
