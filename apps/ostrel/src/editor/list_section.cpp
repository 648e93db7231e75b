#include "editor_parts.hpp"

#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/button.hpp>
#include <kuv/pieces/card.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/pieces/inputs.hpp>
#include <kuv/pieces/modifiers.hpp>

#include <kuv/reactive/owner.hpp>

#include <functional>
#include <string>

namespace ostrel::editor {

namespace {

// Each new row pushes the field further down; it stays in sight, as the
// keyboard stays in it for the next entry. After layout, so the new row
// has its place first.
std::function<void()> add_keeping_field_in_sight(std::function<void()> add, std::string element_id) {
    return [add = std::move(add), element_id = std::move(element_id)] {
        add();
        after_layout([element_id] {
            kuv::tree::scroll_to(kuv::NodeId(), kuv::RevealElement{element_id}, kuv::ScrollMotion::Instant);
        });
    };
}

// A click on the button leaves the keyboard in the field, where the next
// entry is typed, as Enter in the field does.
std::function<void()> add_back_in_field(std::function<void()> add, std::string element_id) {
    return [add = std::move(add), element_id = std::move(element_id)] {
        add();
        give_keyboard_after_layout(element_id);
    };
}

} // namespace

kuv::Signal<std::string> entry_text(const ItemRef& item) {
    const auto text = kuv::create_signal(kuv::current_owner(), std::string());
    on_item_change(item, [text] { text.set(std::string()); });
    return text;
}

kuv::AnyPieceBox list_section(const std::string& title_key, kuv::AnyPieceBox rows, EntryInput input) {
    const auto add_entry = add_keeping_field_in_sight(input.add, input.element_id);
    auto field = kuv::TextField::of(input.text).placeholder(message(input.hint_key)).on_submit(add_entry)
                 | kuv::fill(kuv::FillAxis::Horizontal) | kuv::id(input.element_id);
    auto add = kuv::button(message(input.button_key), add_back_in_field(add_entry, input.element_id)) | kuv::id(input.button_key);
    kuv::PieceGroup parts;
    parts.push_back(kuv::erase(kuv::column({.spacing = 4}, std::move(rows))));
    parts.push_back(kuv::erase(kuv::row({.spacing = 8}, std::move(field), std::move(add))));
    if (input.note) parts.push_back(std::move(*input.note));
    return kuv::erase(kuv::section(std::move(parts), message(title_key)));
}

} // namespace ostrel::editor
