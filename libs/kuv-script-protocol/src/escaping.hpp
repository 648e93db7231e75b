// One walk over the characters of a text for the escaping writers (quoted
// message texts, YAML double-quoted scalars).
#pragma once

#include <kuv/base/utf8.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace kuv::script {

// Copies `text` to `out`, putting what `escape` answers in place of a
// character, and what `invalid` answers in place of a byte that is not part
// of well-formed UTF-8.
template <class Escape, class Invalid>
void append_escaped(std::string_view text, std::string& out, Escape&& escape, Invalid&& invalid) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        auto decoded = utf8::decode(text, offset);
        if (!decoded) {
            out += invalid(static_cast<unsigned char>(text[offset]));
            ++offset;
            continue;
        }
        if (std::optional<std::string> replacement = escape(decoded->code_point)) out += *replacement;
        else out.append(text.substr(offset, decoded->length));
        offset += decoded->length;
    }
}

} // namespace kuv::script
