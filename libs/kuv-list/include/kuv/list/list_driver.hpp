// The list driver: the callbacks and settings through which a native list
// ("kuv.list") asks a List piece for its rows, their content, sections,
// decorations and the row guards. The tree keeps it shared for as long as
// the node has native list state.
#pragma once

#include <kuv/base/any_value.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/core/tree_types.hpp>
#include <kuv/reactive/owner.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kuv {

class ListRows;
struct NativeListConfig;

// Points a cell's content at another row (a row index, or a section's first row).
using CellRebind = std::function<void(std::uint64_t value)>;

// What a builder made inside a cell node: the owner of its reactive parts
// and the callback that points the content at another row.
struct CellContent {
    Owner owner;
    std::shared_ptr<const CellRebind> rebind;
};

// One action a row offers at a swipe edge; only the identifier is read here.
struct SwipeAction {
    std::string id;
    AnyValue display;
};

enum class SwipeEdge : std::uint8_t { Leading = 0, Trailing = 1 };

// One end of the list: the spacer entry before (after) the rows, and the
// inset every cell gets on the leading (trailing) side.
struct ListSpacer {
    double length = 0;  // shown when greater than 0
    double inset = 0;
};

struct ListDriver {
    // None: every row as tall as its content. Section headers and the
    // list's decorations measure their content either way.
    std::optional<double> fixed_row_height;

    std::function<std::uint64_t()> row_count;
    std::function<std::uint64_t(std::uint64_t row)> row_key;
    std::function<CellContent(std::uint64_t row, NodeId cell)> row_builder;

    struct Reorder {
        // The row the dragged row may land on; negative refuses.
        std::function<std::int64_t(std::uint64_t from, std::uint64_t proposed)> target;
        std::function<void(std::uint64_t from, std::uint64_t to)> move;
    };
    std::optional<Reorder> reorder;

    // (`delete` is a keyword.)
    struct Deletion {
        std::function<bool(std::uint64_t row)> guard;  // true: may delete
        std::function<void(std::uint64_t row)> handler;
    };
    std::optional<Deletion> deletion;

    struct Swipe {
        std::function<std::vector<SwipeAction>(std::uint64_t row, SwipeEdge edge)> offer;
        std::function<void(std::uint64_t row, SwipeEdge edge, std::uint64_t action)> press;
    };
    std::optional<Swipe> swipe;

    struct Sections {
        std::function<std::uint64_t(std::uint64_t row)> section_of;
        std::function<CellContent(std::uint64_t first_row, NodeId cell)> header_builder;
    };
    std::optional<Sections> sections;

    ListSpacer leading_spacer;
    ListSpacer trailing_spacer;
    // An empty function is an absent builder.
    std::function<CellContent(NodeId cell)> header_builder;
    std::function<CellContent(NodeId cell)> footer_builder;
    std::function<CellContent(NodeId cell)> empty_builder;  // only while there are no rows

    bool report_visible_range = false;
    bool report_refresh = false;

    // The callbacks through which the native list of the node reaches this
    // driver, in display positions (`kuv/list/native_list.hpp`).
    static NativeListConfig native_config(NodeId list, std::shared_ptr<ListDriver> driver,
                                          std::shared_ptr<ListRows> rows);
};

enum class CellKind : std::uint8_t;

// The space around a cell's content: the platform's (a list that shows its
// rows natively gives rows 8 above and below and 12 at the sides, at least
// 44 in all, and section headers 12 at the sides), and the driver's
// insets at the sides of every cell.
struct CellMargins {
    Insets insets;
    double min_height = 0;
};
CellMargins cell_margins(const ListDriver& driver, CellKind kind, bool platform);

} // namespace kuv
