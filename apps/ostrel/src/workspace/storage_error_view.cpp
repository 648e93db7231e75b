// Shown in place of the workspace when the planner store cannot be opened:
// what went wrong, in the words the user can act on, and Retry.
#include <ostrel/store/store_error.hpp>
#include <ostrel/views/workspace.hpp>
#include "views/message_text.hpp"

#include <kuv/pieces/button.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>

namespace ostrel {

namespace {

// The catalog message for why the store could not be opened.
std::string storage_message(const kuv::persistence::PersistenceError& error) {
    if (error.kind == kuv::persistence::PersistenceErrorKind::Schema) return "storage_newer";
    if (error.code == StoreError::MissingTable) return "storage_missing_table";
    if (error.code == StoreError::AlreadyOpen) return "storage_in_use";
    return "storage_failed";
}

} // namespace

kuv::AnyPieceBox storage_error_view(const kuv::persistence::PersistenceError& error, std::function<void()> retry) {
    return kuv::erase(kuv::column({.spacing = 12.0},
                                  kuv::label(message_text(storage_message(error))).wrap() | kuv::id("storage_message"),
                                  kuv::button(message_text("retry"), std::move(retry)).style(kuv::ButtonAppearance::Suggested)
                                      | kuv::id("retry_storage"))
                      | kuv::padding(24.0));
}

} // namespace ostrel
