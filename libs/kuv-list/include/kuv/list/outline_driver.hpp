// The outline driver: the callbacks through which a native outline
// ("kuv.tree") asks a Tree piece for its hierarchy of rows, addressed by row
// id, never by position, and the scripted move under the same guard as the
// user's drag.
#pragma once

#include <kuv/base/any_value.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/list/list_driver.hpp>
#include <kuv/spec/menu_model.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

using RowId = std::uint64_t;

struct NativeOutlineConfig;

struct OutlineDriver {
    // None: every row as tall as its content.
    std::optional<double> fixed_row_height;

    // No parent means the top level.
    using ChildCount = std::function<std::uint64_t(std::optional<RowId> parent)>;
    using ChildAt = std::function<std::optional<RowId>(std::optional<RowId> parent, std::uint64_t n)>;
    using RowQuery = std::function<AnyValue(RowId row, std::uint64_t first, std::uint64_t second)>;
    using RowPredicate = std::function<bool(RowId row)>;
    using RowList = std::function<std::vector<AnyValue>(RowId row, std::uint64_t word)>;
    using OptionalRecord = std::function<void(AnyValue& out)>;
    // A guard answers true to refuse.
    template <class Result>
    using MoveCallback =
        std::function<Result(RowId row, std::optional<RowId> parent, std::uint64_t index, std::uint64_t word)>;

    ChildCount child_count;
    ChildAt child_at;
    // Row queries and a row predicate of the Tree piece, passed through.
    RowQuery row_query;
    RowQuery second_row_query;
    RowPredicate row_predicate;
    std::function<CellContent(RowId row, NodeId cell)> row_builder;
    RowList row_list;
    std::function<std::optional<RowId>(std::string_view key)> id_of_key;
    OptionalRecord optional_record;  // empty when absent
    // The Tree piece's answers about one row; the row's text is what the
    // outline shows besides the row's content (its accessible name).
    RowPredicate can_expand;
    RowPredicate is_section;
    RowPredicate is_expanded;
    std::function<std::string(RowId row)> row_text;
    // The context menu of a row; empty when rows have none.
    std::function<MenuModel(RowId row)> row_menu;
    // The user may select several rows at once.
    bool multiple_selection = false;

    struct Move {
        MoveCallback<bool> guard;
        MoveCallback<void> handler;
    };
    std::optional<Move> move;

    // The callbacks through which the native outline of the node reaches
    // this driver (`kuv/list/native_outline.hpp`).
    static NativeOutlineConfig native_config(NodeId outline, std::shared_ptr<OutlineDriver> driver);
};

std::expected<void, std::string> outline_move_row(NodeId outline, RowId row, std::optional<RowId> new_parent,
                                                  std::uint64_t index, std::uint64_t word);

} // namespace kuv
