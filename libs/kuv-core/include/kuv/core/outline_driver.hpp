// The outline driver: the callbacks through which a native outline
// ("kuv.tree") asks a Tree piece for its hierarchy of rows, addressed by row
// id, never by position, and the scripted move under the same guard as the
// user's drag.
#pragma once

#include <kuv/base/any_value.hpp>
#include <kuv/core/list_driver.hpp>
#include <kuv/core/node_id.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

using RowId = std::uint64_t;

struct OutlineDriver {
    // Passed through to the native outline; nothing here reads them.
    std::uint64_t leading_words[2] = {0, 0};

    // No parent means the top level.
    std::function<std::uint64_t(std::optional<RowId> parent)> child_count;
    std::function<std::optional<RowId>(std::optional<RowId> parent, std::uint64_t n)> child_at;
    // Row queries and a row predicate of the Tree piece, passed through.
    std::function<AnyValue(RowId row, std::uint64_t first, std::uint64_t second)> row_query;
    std::function<AnyValue(RowId row, std::uint64_t first, std::uint64_t second)> second_row_query;
    std::function<bool(RowId row)> row_predicate;
    std::function<CellContent(RowId row, NodeId cell)> row_builder;
    std::function<std::vector<AnyValue>(RowId row, std::uint64_t word)> row_list;
    std::function<std::optional<RowId>(std::string_view key)> id_of_key;
    std::function<void(AnyValue& out)> optional_record;  // empty when absent

    struct Move {
        // True refuses.
        std::function<bool(RowId row, std::optional<RowId> parent, std::uint64_t index, std::uint64_t word)> guard;
        std::function<void(RowId row, std::optional<RowId> parent, std::uint64_t index, std::uint64_t word)> handler;
    };
    std::optional<Move> move;
};

std::expected<void, std::string> outline_move_row(NodeId outline, RowId row, std::optional<RowId> new_parent,
                                                  std::uint64_t index, std::uint64_t word);

} // namespace kuv
