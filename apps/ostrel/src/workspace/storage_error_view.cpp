// Shown in place of the workspace when the planner store cannot be opened.
#include <ostrel/views/workspace.hpp>
#include "views/message_text.hpp"

#include <kuv/pieces/button.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>

namespace ostrel {

namespace {

} // namespace

kuv::AnyPieceBox storage_error_view(std::function<void()> retry) {
    return kuv::erase(
        kuv::column(kuv::group(kuv::label(message_text("storage_failed")).wrap(),
                               kuv::button(message_text("retry"), std::move(retry)).style(kuv::ButtonAppearance::Suggested)
                                   | kuv::id("retry_storage")),
                    12.0, kuv::CrossAlignment::Leading)
        | kuv::padding(24.0));
}

} // namespace ostrel
