// Well-formed ids for tests: actors order as A < B < C.
#pragma once

#include <ostrel/model/document.hpp>

#include <string>

namespace ostrel::fixtures {

// Every id here is 32 lowercase hex digits, and doc_id sorts before other_id.
inline const std::string actor_a(32, 'a');
inline const std::string actor_b(32, 'b');
inline const std::string actor_c(32, 'c');
inline const std::string doc_id = "0123456789abcdef0123456789abcdef";
inline const std::string other_id = "fedcba9876543210fedcba9876543210";

// Calls that leave out the id all give documents sharing doc_id, so a test needing two distinct
// ones passes other_id for one.
inline Document titled(DocumentKind kind, std::string_view title, const std::string& id = doc_id) {
    Document document{.id = id, .version = 1, .kind = kind, .fields = {}};
    (void)document.set(actor_a, "title", title);
    return document;
}

} // namespace ostrel::fixtures
