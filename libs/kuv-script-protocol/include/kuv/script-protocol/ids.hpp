// Element identifiers named by steps, checked against the declared families:
// a static identifier is a family name ("quick_capture", "kuv::search"); a
// keyed one is the family name, ":" and the key in canonical percent-encoded
// UTF-8 ("row_done:Buy%20milk").
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::script::ids {

enum class ElementKind : std::uint8_t { static_id, keyed };

// One declared family, as the element-identifier registry merged it: the
// locations are "file:line" texts, sorted, without repeats.
struct ElementFamily {
    std::string name;
    ElementKind shape = ElementKind::static_id;
    std::string package;
    std::string version;
    std::vector<std::string> locations;
    friend bool operator==(const ElementFamily&, const ElementFamily&) = default;
};

// The family name of an identifier: the text before the first ":" that is
// not one of a pair "::"; the whole identifier when there is none.
std::string_view base_name(std::string_view id);

// The family the identifier belongs to, or the message that says what is
// wrong ("undeclared element ID row", "element key escapes require uppercase
// hexadecimal", ...).
std::expected<const ElementFamily*, std::string> validate_element_id(std::span<const ElementFamily> families,
                                                                      std::string_view id);

} // namespace kuv::script::ids
