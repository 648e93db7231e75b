// The text area: multi-line text bound both ways. Every edit of the user is
// written to the binding; a change of the binding made elsewhere is sent to
// the node, but the node's own edit coming back through the binding is not,
// so the cursor stays where the user left it. Enter can submit (Shift+Enter
// then inserts the line break).
//
//   mount_piece(TextArea(notes_binding).placeholder("Notes").lines(3, 12).on_submit(save), column);
#pragma once

#include <kuv/core/node_id.hpp>
#include <kuv/core/piece.hpp>
#include <kuv/pieces/settable_piece.hpp>
#include <kuv/pieces/sources.hpp>
#include <kuv/pieces/text.hpp>
#include <kuv/spec/text_area_props.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace kuv {


struct TextAreaSettings {
    Binding<std::string> value;
    std::optional<Text> placeholder{};
    Flag editable = true;
    Flag selectable = true;
    std::shared_ptr<const std::function<void()>> on_submit{};
    std::uint32_t min_lines = 1;
    std::uint32_t max_lines = 0;
    TypingUndo typing_undo = TypingUndo::Field;
    NodeId mount(NodeId parent) &&;
};

class TextArea : public SettablePiece<TextArea, TextAreaSettings> {
public:
    explicit TextArea(Binding<std::string> value) : SettablePiece(TextAreaSettings{.value = std::move(value)}) {}
    static TextArea of(Signal<std::string> value) { return TextArea(Binding<std::string>::of(value)); }

    TextArea placeholder(Text text) && { return set(props.placeholder, std::move(text)); }
    TextArea editable(Flag on) && { return set(props.editable, std::move(on)); }
    TextArea selectable(Flag on) && { return set(props.selectable, std::move(on)); }
    TextArea typing_undo(TypingUndo undo) && { return set(props.typing_undo, undo); }
    TextArea on_submit(std::function<void()> submit) && {
        return set(props.on_submit, std::make_shared<const std::function<void()>>(std::move(submit)));
    }
    // A maximum of 0 means none; a maximum below the minimum becomes the minimum.
    TextArea lines(std::uint32_t min, std::uint32_t max) && {
        props.min_lines = min;
        return set(props.max_lines, max);
    }
};

// The maximum line count the node gets: 0 and any count above `min` stay,
// anything else becomes `min`.
std::uint32_t text_area_max_lines(std::uint32_t min, std::uint32_t max);

} // namespace kuv
