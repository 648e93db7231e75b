// What the renderer's state keeps for lists and outlines: their records,
// shared with the list and outline code, and the row drag in progress.
#pragma once

#include <cstdint>

namespace kuv::gtk::lists {

struct ListState;
struct OutlineState;

// The row being dragged, from "prepare" to "drag-end": only a drop on the
// list it started from lands.
struct RowDrag {
    const ListState* list = nullptr;
    std::uint64_t row = 0;
};

} // namespace kuv::gtk::lists
