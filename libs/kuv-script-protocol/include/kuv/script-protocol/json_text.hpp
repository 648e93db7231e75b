// The text forms shared by the automation protocol: compact JSON output of
// values, the shortest round-trip form of a double, and the escaped debugging
// form in which messages quote a text.
//
//   std::string line;
//   kuv::script::write_json(value, line);       // {"a":1,"b":[true,null]}
//   kuv::script::quoted("a\"b")                 // "a\"b" with the quotes
#pragma once

#include <kuv/base/json_string.hpp>

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace kuv::script {

// Objects keep their members in ascending byte order of the keys, and
// inserting a present key replaces its value: nlohmann's std::map objects.
using Json = nlohmann::json;

// Shortest decimal text that reads back to the same double, always with a
// point or an exponent: 1.5, 3.0, 1e30, 1e-7, -0.0. Not for NaN or infinities.
std::string format_double(double value);

// Appends the value as compact JSON text; doubles that are not finite are
// written as null.
void write_json(const Json& value, std::string& out);
std::string to_json_text(const Json& value);

// Appends a flag, number or null as JSON writes it (doubles that are not
// finite as null); false, writing nothing, for strings, arrays and objects.
bool write_json_atom(const Json& value, std::string& out);

// How `quoted` writes NUL: as any other control character in messages,
// as \0 in the action log.
enum class NulEscape : bool { Unicode, Zero };

// The text between double quotes with quotes and backslashes escaped, tab,
// carriage return and line feed as \t \r \n, other non-printable characters
// as \u{hex}.
std::string quoted(std::string_view text, NulEscape nul = NulEscape::Unicode);

} // namespace kuv::script
