// The planner store's own failures. They travel as the `code` of a
// PersistenceError of kind Driver, whose message is the failure's stable
// dotted name, so logs read the same whichever layer failed:
//
//   if (result.error().code == ostrel::StoreError::Collision) ...
//   result.error().message;  // "planner.collision"
#pragma once

#include <cstdint>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace ostrel {

enum class StoreError : std::uint8_t {
    Identity = 1,        // "planner.identity": the device's actor or a new id cannot be read
    Collision = 2,       // "planner.collision": a document with a new id already exists
    ItemMissing = 3,     // "planner.item_missing": the document to update is not stored
    InvalidDocument = 4, // "planner.invalid_document": a refused write, a failed merge or validation, a refused stored text
    Encoding = 5,        // "planner.encoding": a document's text is not UTF-8
    TooLarge = 6,        // "planner.too_large": an edit or merge would make a document's text too long to read back
    MissingTable = 7,    // "planner.missing_table": a table of the planner is missing from a database that has others
    AlreadyOpen = 8,     // "planner.already_open": another running planner has the database open
};

// The failure's stable dotted name ("planner.identity", ...).
std::string_view store_error_name(StoreError error);

const std::error_category& store_error_category();
std::error_code make_error_code(StoreError error);

} // namespace ostrel

template <>
struct std::is_error_code_enum<ostrel::StoreError> : std::true_type {};
