// UTF-8 checks on the wire path, where most text is ASCII.
#pragma once

#include <kuv/base/utf8.hpp>

#include <string_view>

namespace kuv::dbus::detail {

// kuv::utf8::is_valid with a fast path over ASCII runs.
inline bool is_utf8(std::string_view text) {
    for (std::size_t offset = 0; offset < text.size();) {
        if (static_cast<unsigned char>(text[offset]) < 0x80) {
            ++offset;
            continue;
        }
        auto decoded = utf8::decode(text, offset);
        if (!decoded) return false;
        offset += decoded->length;
    }
    return true;
}

} // namespace kuv::dbus::detail
