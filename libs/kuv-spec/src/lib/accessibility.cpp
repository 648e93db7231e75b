/*
 * Strips invisible direction isolates from text meant to be spoken, and lays one set of
 * accessibility properties over another, the incoming one winning where it is set.
 */
#include <kuv/spec/accessibility.hpp>

namespace kuv {

std::string spoken_text(std::string_view text) {
    // U+2066..U+2069 in UTF-8: E2 81 A6..A9.
    std::string spoken;
    spoken.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        // The bound keeps all three bytes inside the text, so a sequence cut off at the end is
        // copied as it stands.
        const bool isolate = at + 2 < text.size() && text[at] == '\xE2' && text[at + 1] == '\x81' &&
                             text[at + 2] >= '\xA6' && text[at + 2] <= '\xA9';
        if (isolate) at += 2;
        else spoken += text[at];
    }
    return spoken;
}

void Accessibility::merge(const Accessibility& incoming) {
    for (auto field : {&Accessibility::label, &Accessibility::description, &Accessibility::value_text,
                       &Accessibility::identifier}) {
        if (incoming.*field) this->*field = incoming.*field;
    }
    // Runs on the merged result, so text already held is stripped too; the identifier is left
    // exactly as given.
    for (auto field : {&Accessibility::label, &Accessibility::description, &Accessibility::value_text})
        if (this->*field) this->*field = spoken_text(*(this->*field));
    if (incoming.role != role_none && incoming.role < role_count) {
        role = incoming.role;
        role_detail = incoming.role_detail;
    }
    // Merging can turn these two on but not off again.
    hidden = hidden || incoming.hidden;
    flag = flag || incoming.flag;
    if (incoming.selected != selected_unset) selected = incoming.selected;
}

} // namespace kuv
