/*
 * Checks whether a whole domain is itself a public suffix, comparing its lower-cased length, less
 * one trailing dot, with the matched suffix length.
 */
#include <kuv/part-http/public_suffix.hpp>

#include <string>

namespace kuv::psl {

bool is_public_suffix(std::string_view domain) {
    if (domain.ends_with('.')) domain.remove_suffix(1);
    if (domain.empty()) return false;
    std::string lowered(domain);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return public_suffix_len(lowered) == lowered.size();
}

}  // namespace kuv::psl
