// The document this thread's last store transaction wrote, kept with the
// database's content stamp taken right after that commit. A transaction that
// finds the same stamp inside itself knows that no connection has changed the
// database since, so it may take the document instead of reading and parsing
// its stored text again. Any other change, through this connection or
// another, moves the stamp and leaves the kept copy unused.
#pragma once

#include <ostrel/model/document.hpp>

#include <kuv/persistence/driver.hpp>

#include <optional>
#include <string_view>

namespace ostrel::detail {

// The kept document when it is `id`'s and the driver's stamp, read inside
// the caller's transaction, is the one it was kept with. Either way nothing
// stays kept: the caller's transaction is about to change the database.
std::optional<Document> take_written_document(kuv::persistence::Driver& driver, std::string_view id);

// Keeps a copy of the document just committed, unless reading its stored
// text back would give another one.
void keep_written_document(kuv::persistence::Driver& driver, const Document& document);

} // namespace ostrel::detail
