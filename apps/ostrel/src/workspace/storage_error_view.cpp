// Shown in place of the workspace when the planner store cannot be opened:
// what went wrong and which file, in the words the user can act on, and Retry.
#include <ostrel/views/workspace.hpp>
#include "views/message_text.hpp"
#include "views/storage_text.hpp"

#include <kuv/pieces/button.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>

namespace ostrel {

kuv::AnyPieceBox storage_error_view(const kuv::persistence::PersistenceError& error, std::function<void()> retry) {
    return kuv::erase(kuv::column({.spacing = 12.0},
                                  kuv::label(kuv::localized(storage_refusal_text(error))).wrap() | kuv::id("storage_message"),
                                  kuv::button(message_text("retry"), std::move(retry)).style(kuv::ButtonAppearance::Suggested)
                                      | kuv::id("retry_storage"))
                      | kuv::padding(24.0));
}

} // namespace ostrel
