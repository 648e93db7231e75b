// The List piece below its item and key types: the mount, the driver record,
// the node handlers and the effects work on row indexes and row ids, and
// reach the typed rows through `ListRowModel`. Hosts use kuv/pieces/list.hpp.
#pragma once

#include <kuv/core/node_id.hpp>
#include <kuv/core/piece.hpp>
#include <kuv/list/list_driver.hpp>
#include <kuv/list/list_tree.hpp>
#include <kuv/pieces/collection_builders.hpp>
#include <kuv/pieces/text.hpp>
#include <kuv/reactive/accessor.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/spec/list_props.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kuv {

// One entry of a row's swipe offer: the native list shows the title with the
// presentation; the action runs when the entry is pressed.
struct SwipeItem {
    Text title;
    AnyValue presentation;
    std::function<void()> action;
};

using ListPieceBuilder = std::function<AnyPieceBox()>;

namespace detail {

// The typed rows of a List as its untyped core reaches them.
class ListRowModel {
public:
    virtual ~ListRowModel() = default;
    virtual std::vector<std::uint64_t> refresh_keys() = 0;
    // The ids whose item the last refresh replaced; none: every row.
    virtual std::optional<std::vector<std::uint64_t>> changed_ids() = 0;
    // The last refresh's change, when the source told it.
    virtual std::optional<RowSplices> splices() = 0;
    // Whether the source told a change of more rows than a reload costs.
    virtual bool reload_told() = 0;
    virtual std::size_t len() = 0;
    virtual std::vector<std::uint64_t> ids() = 0;
    virtual std::optional<std::uint64_t> id_at(std::size_t row) = 0;
    virtual bool move_row(std::size_t from, std::size_t to) = 0;
    virtual bool remove_row(std::size_t row) = 0;
    // Mounts the row's (or its section header's) content into the cell under
    // the current owner; answers how to point it at another row.
    enum class Content : std::uint8_t { Row, SectionHeader };
    virtual std::shared_ptr<const CellRebind> build(Content content, std::size_t row, NodeId cell) = 0;
};

// Everything of a List value but its rows, with the host's key callbacks
// already turned into callbacks on row indexes.
struct ListParts {
    std::uint64_t row_height_tag = 1;
    double row_height = 0;
    std::optional<double> stick_to_end;

    struct Deletion {
        std::optional<Text> label;
        Shared<void(std::size_t)> on_delete;
        Shared<bool(std::size_t)> guard;  // empty: every row may go
        ReactiveFlag enabled = true;
    };
    std::optional<Deletion> delete_action;

    std::function<void(std::size_t row)> on_select;
    std::function<void(std::size_t row)> on_activate;
    std::function<void(const std::vector<std::size_t>& rows)> on_select_many;
    std::function<std::vector<std::size_t>()> selection;

    struct SelectionBinding {
        std::function<std::optional<std::uint64_t>()> current;
        std::function<void()> changed;
        std::function<std::optional<std::uint64_t>(std::size_t row)> select_row;  // none: the row has no key
    };
    std::optional<SelectionBinding> selection_binding;

    std::function<void()> track_scroll_to_end_trigger;
    struct ScrollRequest {
        struct Target {
            std::uint64_t row = 0;
            RowReveal reveal = RowReveal::ScrollIntoView;
            ScrollMotion motion = ScrollMotion::Instant;
            friend bool operator==(const Target&, const Target&) = default;
        };
        std::function<std::optional<Target>()> request;
        std::function<void()> consumed;
    };
    std::optional<ScrollRequest> scroll_request;
    // The first and last rows in view, written only when they change.
    std::optional<AccessorSignal<std::pair<std::uint64_t, std::uint64_t>>> visible_range;
    struct EndReached {
        double threshold = 0;
        std::function<void(double distance)> on_end_reached;
    };
    std::optional<EndReached> end_reached;

    ListPieceBuilder header, footer, empty;  // empty functions: absent
    std::array<double, 4> edge_spacers{0, 0, 0, 0};
    std::optional<Reorder> reorder;
    std::function<std::vector<SwipeItem>(std::size_t row)> leading_swipe, trailing_swipe;
    std::function<std::uint64_t(std::size_t row)> section_of;  // with sections
    // The native list's option: sent at mount, and again on every change.
    ReactiveFlag native_flag = false;
    bool flag_a = false, flag_b = false;  // carried to the renderer unchanged
    std::optional<bool> separators{};  // none: the renderer's default
};

NodeId mount_list(NodeId parent, ListParts parts, std::shared_ptr<ListRowModel> rows);

} // namespace detail

} // namespace kuv
