// Key presses and input-method text as the framework's `KeyInput` events.
//
// Nodes receive keys only once the render contract's key-input set holds
// them (and text only once its text-input set holds them too); the tree
// attaches the handling to the widgets of focusable nodes. Every release is paired with its press: a key
// whose press was not seen, or that was held while the focus left, raises
// no release.
//
//   kuv::spec_mark_key_input(editor.packed());
//   kuv::spec_mark_text_input(editor.packed());
//   kuv::gtk::attach_text_input(widget, editor.packed());
#pragma once

#include <kuv/spec/key.hpp>

#include <gtk/gtk.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kuv::gtk {

enum class KeyReceiver : std::uint8_t { None, Keys, Text };

// What the render contract's node input sets (per thread) make of a node.
KeyReceiver key_receiver(std::uint64_t node_key);

// Shift 1, Control 2 | 8 (Control is the primary modifier here), Alt 4,
// Super 16.
std::uint8_t modifier_bits(GdkModifierType state);

// The key event of a key for a text receiver: a named key without text, a
// character as its text (or, with Control or Alt, as its key without text);
// none with Super or Meta held and for keys the framework does not name.
std::optional<KeyEvent> key_name(guint keyval, GdkModifierType state);
// The key name for a receiver of keys only: arrows whatever the modifiers,
// digits without Control, Alt, Super or Meta; nothing else.
std::optional<std::string> key_name_without_text(guint keyval, GdkModifierType state);

// Input method and key controller of a focusable widget; a widget that has
// them keeps the first ones.
void attach_text_input(GtkWidget* widget, std::uint64_t node_key);
// Escape, Up and Down of a single-line text field, taken before the field.
void attach_field_navigation_keys(GtkWidget* field, std::uint64_t node_key);

} // namespace kuv::gtk
