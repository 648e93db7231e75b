// What a list node ("kuv.list") is created with: the List piece fills it,
// the renderer reads it. A list created without this record gets the
// defaults: rows as tall as their content, nothing selectable, no
// reordering, no sections, no separators.
#pragma once

#include <kuv/spec/color.hpp>
#include <kuv/spec/symbol.hpp>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kuv {

// The height every row has, from a row height's tag and length: tag 0
// fixes it, any other tag leaves each row as tall as its content (none).
[[nodiscard]] inline std::optional<double> fixed_row_height(std::uint64_t tag, double height) {
    return tag == 0 ? std::optional(height) : std::nullopt;
}

struct ListProps {
    std::uint64_t row_height_tag = 1;  // 0: fixed at `row_height`; anything else: automatic
    double row_height = 0;
    std::string delete_label{};
    bool activatable = false;
    bool selectable = false;
    // Carried for renderers that give them a meaning; GTK's list reads neither.
    std::uint8_t flag_a = 0;
    bool reorderable = false;
    bool deletable = false;
    bool swipeable = false;
    // The list's one-byte option as the List's flag read at mount; later
    // values arrive as option updates. GTK's list has no option.
    bool native_flag = false;
    bool sectioned = false;
    std::uint8_t flag_b = 0;
    std::optional<bool> separators{};  // none: the renderer's default
    friend bool operator==(const ListProps&, const ListProps&) = default;

    // None: every row as tall as its content.
    [[nodiscard]] std::optional<double> fixed_row_height() const {
        return kuv::fixed_row_height(row_height_tag, row_height);
    }
    [[nodiscard]] bool shows_separators() const { return separators.value_or(false); }
};

} // namespace kuv

namespace kuv {

// A program's own image by its asset name, drawn in the tint, else in the
// appearance's foreground.
struct NamedImage {
    std::string name;
    std::optional<Color> tint{};
    friend bool operator==(const NamedImage&, const NamedImage&) = default;
};
// A list row's leading image: none, a built-in symbol or a named image.
using LeadingImage = std::variant<std::monostate, Symbol, NamedImage>;

// What a standard list row ("kuv.list_item") shows: a leading image, a title
// with an optional subtitle, a trailing value and a check mark.
struct ListItemProps {
    std::string title{};
    std::string subtitle{};
    std::string value{};
    LeadingImage leading_image{};
    bool checked = false;
};

// How a list row's texts read as one: those not empty, in order, joined by
// ", " (its accessible label, and what a readout of the row answers).
inline std::string joined_row_texts(std::initializer_list<std::string_view> texts) {
    std::string joined;
    for (const std::string_view text : texts) {
        if (text.empty()) continue;
        if (!joined.empty()) joined += ", ";
        joined += text;
    }
    return joined;
}

} // namespace kuv
