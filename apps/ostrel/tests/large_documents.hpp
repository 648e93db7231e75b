// Documents near the size limit of the JSON form: notes whose body holds
// concurrent values from many devices, as merges of long notes produce.
#pragma once

#include "test_ids.hpp"

#include <algorithm>
#include <string>

namespace ostrel::fixtures {

// The actor id of test device `n` (0 to 255), distinct from actor_a to actor_c.
inline std::string device(int n) {
    constexpr std::string_view hex = "0123456789abcdef";
    std::string id(32, 'd');
    id[30] = hex[static_cast<std::size_t>(n / 16 % 16)];
    id[31] = hex[static_cast<std::size_t>(n % 16)];
    return id;
}

// Gives "body" a concurrent value `value` from each of `count` devices from `first` on.
inline void add_concurrent_bodies(Document& document, int first, int count, const std::string& value) {
    Register& body = document.fields["body"];
    for (int n = first; n < first + count; ++n) {
        body.seen[device(n)] = 1;
        body.tips[device(n)] = value;
    }
}

// A valid note whose JSON text is exactly `text_bytes` long, from about
// 1.8 MB up to a little past the limit: nine concurrent bodies of plain
// letters, grown one byte at a time.
inline Document note_of_text_size(std::size_t text_bytes, const std::string& id = doc_id) {
    constexpr std::size_t longest_body = 262144;
    Document note = titled(DocumentKind::Note, "long", id);
    add_concurrent_bodies(note, 0, 9, std::string(200000, 'x'));
    std::size_t missing = text_bytes - note.to_json().value_or("").size();
    for (auto& [_, value] : note.fields["body"].tips) {
        const std::size_t grow = std::min(missing, longest_body - value.size());
        value = std::string(value).append(grow, 'x');
        missing -= grow;
    }
    return note;
}

} // namespace ostrel::fixtures
