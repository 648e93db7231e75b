// List, outline, menu and toolbar operations. Row positions are counted in
// the list's current row order and judged by the list service when the step
// runs; outline rows are named by the identifiers their driver knows.
#pragma once

#include <kuv/script-protocol/detail/field.hpp>
#include <kuv/script-protocol/step_values.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace kuv::script::op {

using detail::field;
using detail::required;

struct Reorder {
    static constexpr std::string_view op = "reorder";
    std::string id;
    std::size_t from = 0;
    std::size_t to = 0;
    static constexpr auto fields() {
        return std::tuple{field("id", &Reorder::id, required), field("from", &Reorder::from, required),
                          field("to", &Reorder::to, required)};
    }
    friend bool operator==(const Reorder&, const Reorder&) = default;
};

struct Expand {
    static constexpr std::string_view op = "expand";
    std::string id;
    std::string row;
    bool expanded = true;
    static constexpr auto fields() {
        return std::tuple{field("id", &Expand::id, required), field("row", &Expand::row, required),
                          field("expanded", &Expand::expanded)};
    }
    friend bool operator==(const Expand&, const Expand&) = default;
};

struct TreeMove {
    static constexpr std::string_view op = "tree_move";
    std::string id;
    std::string row;
    std::optional<std::string> parent; // unset: top level
    std::optional<std::size_t> index;
    static constexpr auto fields() {
        return std::tuple{field("id", &TreeMove::id, required), field("row", &TreeMove::row, required),
                          field("parent", &TreeMove::parent), field("index", &TreeMove::index)};
    }
    friend bool operator==(const TreeMove&, const TreeMove&) = default;
};

struct DeleteRow {
    static constexpr std::string_view op = "delete_row";
    std::string id;
    std::size_t row = 0;
    static constexpr auto fields() {
        return std::tuple{field("id", &DeleteRow::id, required), field("row", &DeleteRow::row, required)};
    }
    friend bool operator==(const DeleteRow&, const DeleteRow&) = default;
};

struct SwipeRow {
    static constexpr std::string_view op = "swipe_row";
    std::string id;
    std::size_t row = 0;
    std::optional<std::string> edge; // unset: trailing
    std::size_t action = 0;
    std::optional<std::string> label;
    std::optional<std::string> key;
    static constexpr auto fields() {
        return std::tuple{field("id", &SwipeRow::id, required), field("row", &SwipeRow::row, required),
                          field("edge", &SwipeRow::edge), field("action", &SwipeRow::action),
                          field("label", &SwipeRow::label), field("key", &SwipeRow::key)};
    }
    friend bool operator==(const SwipeRow&, const SwipeRow&) = default;
};

struct ContextMenu {
    static constexpr std::string_view op = "context_menu";
    std::string id;
    bool if_present = false;
    std::optional<std::string> item_id;
    std::optional<std::string> item;
    std::optional<std::string> key;
    std::optional<std::vector<std::string>> path;
    static constexpr auto fields() {
        return std::tuple{field("id", &ContextMenu::id, required), field("if_present", &ContextMenu::if_present),
                          field("item_id", &ContextMenu::item_id), field("item", &ContextMenu::item),
                          field("key", &ContextMenu::key), field("path", &ContextMenu::path)};
    }
    friend bool operator==(const ContextMenu&, const ContextMenu&) = default;
};

struct Menu {
    static constexpr std::string_view op = "menu";
    std::optional<std::string> id;
    std::optional<std::string> item;
    std::optional<std::string> key;
    std::optional<std::vector<std::string>> path;
    static constexpr auto fields() {
        return std::tuple{field("id", &Menu::id), field("item", &Menu::item), field("key", &Menu::key),
                          field("path", &Menu::path)};
    }
    friend bool operator==(const Menu&, const Menu&) = default;
};

struct Toolbar {
    static constexpr std::string_view op = "toolbar";
    std::string item;
    std::optional<std::string> text;
    std::optional<std::string> key;
    std::optional<Arguments> args;
    std::optional<bool> on;
    std::optional<std::size_t> index;
    bool submit = false;
    static constexpr auto fields() {
        return std::tuple{field("item", &Toolbar::item, required), field("text", &Toolbar::text),
                          field("key", &Toolbar::key), field("args", &Toolbar::args), field("on", &Toolbar::on),
                          field("index", &Toolbar::index), field("submit", &Toolbar::submit)};
    }
    friend bool operator==(const Toolbar&, const Toolbar&) = default;
};

} // namespace kuv::script::op
