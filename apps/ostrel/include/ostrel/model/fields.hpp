// The names of the planner's document fields, in one place, and typed
// readers of the fields that several screens ask about. A flag counts as set
// only when it holds exactly "1"; an absent field reads as the empty text.
//
//   if (ostrel::is_done(document) || ostrel::due(document).empty()) ...
//   scene.edit_field(id, ostrel::field::star, "1");
//
// The readers answer views into the document: they stay valid while the
// document does, and copy nothing.
#pragma once

#include <ostrel/model/document.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

namespace field {
inline constexpr std::string_view title = "title";
inline constexpr std::string_view body = "body";
inline constexpr std::string_view done = "done";
inline constexpr std::string_view trash = "trash";
inline constexpr std::string_view star = "star";
inline constexpr std::string_view due = "due";
inline constexpr std::string_view day = "day";
inline constexpr std::string_view parent = "parent";
inline constexpr std::string_view created = "created";
inline constexpr std::string_view color = "color";
// A field named "tag:" followed by a tag name is that tag, set or not.
inline constexpr std::string_view tag_prefix = "tag:";
} // namespace field

// The field of the tag with that (normalised) name.
[[nodiscard]] inline std::string tag_field(std::string_view tag_name) {
    return std::string(field::tag_prefix).append(tag_name);
}

// The field's winning value; empty when absent.
[[nodiscard]] std::string_view field_value(const Document& document, std::string_view field_name);
// Whether the field holds exactly "1".
[[nodiscard]] bool is_set(const Document& document, std::string_view field_name);
// The value that writes the field back to how it reads now: its value, or
// for an absent field one that reads alike ("0" for a flag, the empty text
// for a text, a date or a parent, "iris" for a colour); none where no value
// reads as absent (a step's creation time).
[[nodiscard]] std::optional<std::string> restoring_value(const Document& document, std::string_view field_name);

[[nodiscard]] inline bool is_done(const Document& document) { return is_set(document, field::done); }
[[nodiscard]] inline bool is_trashed(const Document& document) { return is_set(document, field::trash); }
[[nodiscard]] inline bool is_starred(const Document& document) { return is_set(document, field::star); }
[[nodiscard]] inline std::string_view title(const Document& document) { return field_value(document, field::title); }
[[nodiscard]] inline std::string_view body(const Document& document) { return field_value(document, field::body); }
// YYYY-MM-DD, or empty.
[[nodiscard]] inline std::string_view due(const Document& document) { return field_value(document, field::due); }
// The My Day date, YYYY-MM-DD, or empty.
[[nodiscard]] inline std::string_view day(const Document& document) { return field_value(document, field::day); }
// The id of the list, group or task the document sits under, or empty.
[[nodiscard]] inline std::string_view parent_id(const Document& document) {
    return field_value(document, field::parent);
}
[[nodiscard]] inline std::string_view color(const Document& document) { return field_value(document, field::color); }

} // namespace ostrel
