#include "editor_parts.hpp"

#include <kuv/pieces/button.hpp>
#include <kuv/pieces/card.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/pieces/inputs.hpp>
#include <kuv/pieces/modifiers.hpp>

namespace ostrel::editor {

kuv::AnyPieceBox list_section(const std::string& title_key, kuv::AnyPieceBox rows, EntryInput input) {
    auto field = kuv::TextField::of(input.text).placeholder(message(input.hint_key)).on_submit(input.add)
                 | kuv::fill(kuv::FillAxis::Horizontal) | kuv::id(input.element_id);
    auto add = kuv::button(message(input.button_key), input.add) | kuv::id(input.button_key);
    auto entry = kuv::row(kuv::group(std::move(field), std::move(add)), 8);
    return kuv::erase(
        kuv::section(kuv::group(kuv::column(kuv::group(std::move(rows)), 4), std::move(entry)), message(title_key)));
}

} // namespace ostrel::editor
