// JSON string literals in one canonical form: quotation mark, reverse solidus
// and the five short control escapes (\b \t \n \f \r) as such, other control
// characters as \u00xx (lower-case hex), every other character as it stands.
// Bytes that are not UTF-8 become U+FFFD, one per broken sequence, so the
// literal is always valid JSON.
//
//   std::string out;
//   kuv::write_json_string("a\"b\n", out);  // "a\"b\n" with the quotes
#pragma once

#include <string>
#include <string_view>

namespace kuv {

// Appends the text as a JSON string literal.
void write_json_string(std::string_view text, std::string& out);

}  // namespace kuv
