// Element identifiers and accessibility labels on pieces.
#pragma once

#include <kuv/core/piece.hpp>
#include <kuv/pieces/text.hpp>
#include <kuv/reactive/signal.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kuv {

// "name:key", the key percent-encoded byte by byte except ASCII letters,
// digits and "-", ".", "_", "~": keyed("row_done", "abc/def") is "row_done:abc%2Fdef".
std::string keyed_element_id(std::string_view name, std::string_view key);
std::string keyed_element_id(std::string_view name, std::uint64_t key);

// The own node's identifier follows the key; an unchanged key sets nothing.
std::unique_ptr<NodeModifier> keyed_id(std::string name, Signal<std::string> key);

// Sets the identifier on the node itself (no identifier host), as menu rows do.
std::unique_ptr<Wrapper> id_string(std::string element_id);

enum class AccessibilityText : std::uint8_t { Label, Description, Value };

// One text of the node's accessibility record; a dynamic text (a localised
// message) replaces it when it changes. The record's other members stay.
std::unique_ptr<Wrapper> accessibility_text(AccessibilityText field, Text text);
std::unique_ptr<Wrapper> accessibility_label(Text label);
std::unique_ptr<Wrapper> accessibility_selected(Flag selected);

// Roles for pieces whose look does not say what they are: a title that
// heads a column or pane (a first-level heading), and a label that acts on
// a tap. The node's texts stay as they were.
std::unique_ptr<Wrapper> accessibility_heading();
std::unique_ptr<Wrapper> accessibility_button_role();

} // namespace kuv
