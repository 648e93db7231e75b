// A node's accessibility record, and how a later record is merged into the
// one a node already has.
//
//   kuv::Accessibility incoming;
//   incoming.label = "Delete";
//   stored.merge(incoming);  // only the label changes
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kuv {

// Text as assistive technology is to read it: without the bidirectional
// isolation marks (U+2066..U+2069) that localised messages put around
// their placeables, which a screen reader would read out or stumble on.
std::string spoken_text(std::string_view text);

struct Accessibility {
    // Roles, by code.
    static constexpr std::uint8_t role_none = 0;
    static constexpr std::uint8_t role_button = 1;
    static constexpr std::uint8_t role_switch = 2;
    static constexpr std::uint8_t role_slider = 3;
    static constexpr std::uint8_t role_text_box = 4;
    static constexpr std::uint8_t role_heading = 5;
    static constexpr std::uint8_t role_image = 6;
    static constexpr std::uint8_t role_meter = 7;
    static constexpr std::uint8_t role_group = 8;
    static constexpr std::uint8_t role_tree = 9;
    static constexpr std::uint8_t role_tree_item = 10;
    static constexpr std::uint8_t role_tab = 11;
    static constexpr std::uint8_t role_tab_list = 12;
    // Codes from here on name no role.
    static constexpr std::uint8_t role_count = 13;

    // `selected` values.
    static constexpr std::uint8_t selected_false = 0;
    static constexpr std::uint8_t selected_true = 1;
    static constexpr std::uint8_t selected_unset = 2;

    std::optional<std::string> label;
    std::optional<std::string> description;
    std::optional<std::string> value_text;  // a canvas also takes it as its text
    std::optional<std::string> identifier;  // the element identifier is set through it
    std::uint8_t role = role_none;
    std::uint8_t role_detail = 0;  // a heading's level; 0 counts as 1
    bool hidden = false;
    bool flag = false;
    std::uint8_t selected = selected_unset;

    // Takes every text `incoming` has, its role (with the detail) unless it
    // is none or names no role, and its selection unless unset; ORs in the
    // two flags, so a merge never clears them; its texts are kept as spoken
    // text. A code that names no role is not passed on, as assistive
    // technology would announce the node as something it is not.
    void merge(const Accessibility& incoming);

    friend bool operator==(const Accessibility&, const Accessibility&) = default;
};

} // namespace kuv
