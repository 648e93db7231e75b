// Element identifiers named by steps, checked against the declared families:
// a static identifier is a family name ("quick_capture", "kuv::search"); a
// keyed one is the family name, ":" and the key in canonical percent-encoded
// UTF-8 ("row_done:Buy%20milk").
//
// The families are the element-identifier registry's entries
// (kuv/element-ids/element_id.hpp): one entry per declared name.
#pragma once

#include <kuv/element-ids/element_id.hpp>

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace kuv::script::ids {

// The family the identifier belongs to, or the message that says what is
// wrong ("undeclared element ID row", "element key escapes require uppercase
// hexadecimal", ...).
std::expected<const ElementEntry*, std::string> validate_element_id(std::span<const ElementEntry> families,
                                                                     std::string_view id);

} // namespace kuv::script::ids
