#include <kuv/script/conformance.hpp>

namespace kuv::script {

// Bytes, case-sensitive; only "*" is special. The parts between stars are
// searched in order, each after the previous match, and the part after the
// last star must end what remains.
bool filter_matches(std::string_view pattern, std::string_view name) {
    const auto first_star = pattern.find('*');
    if (first_star == std::string_view::npos) return pattern == name;
    const auto head = pattern.substr(0, first_star);
    if (!name.starts_with(head)) return false;
    std::string_view rest = name.substr(head.size());
    const auto last_star = pattern.rfind('*');
    std::string_view middle = pattern.substr(first_star + 1, last_star - first_star);
    while (!middle.empty()) {
        const auto cut = middle.find('*');
        const auto part = middle.substr(0, cut);
        middle.remove_prefix(cut == std::string_view::npos ? middle.size() : cut + 1);
        if (part.empty()) continue;
        const auto found = rest.find(part);
        if (found == std::string_view::npos) return false;
        rest.remove_prefix(found + part.size());
    }
    return rest.ends_with(pattern.substr(last_star + 1));
}

} // namespace kuv::script
