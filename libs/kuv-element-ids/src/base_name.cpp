/*
 * Cuts the key off an element identifier, leaving the name it was declared under.
 */
#include <kuv/element-ids/element_id.hpp>

namespace kuv {

std::string_view element_id_base_name(std::string_view element_id) {
    // Stepping by two passes over a "::" pair: "a::b:c" skips position 1 and stops at 4, giving
    // "a::b".
    for (std::size_t at = element_id.find(':'); at != std::string_view::npos; at = element_id.find(':', at + 2)) {
        if (at + 1 >= element_id.size() || element_id[at + 1] != ':') return element_id.substr(0, at);
    }
    return element_id;
}

} // namespace kuv
