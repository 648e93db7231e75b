// HTTP request methods; the numbering is fixed and each has its wire text.
#pragma once

#include <cstdint>
#include <string_view>

namespace kuv::http {

enum class Method : std::uint8_t {
    Get = 0,
    Post = 1,
    Put = 2,
    Delete = 3,
    Patch = 4,
    Head = 5,
    Options = 6,
    Propfind = 7,
    Proppatch = 8,
    Mkcol = 9,
    Copy = 10,
    Move = 11,
    Lock = 12,
    Unlock = 13,
    Report = 14,
};

// "GET", "POST", ... as sent on the wire.
std::string_view method_name(Method method) noexcept;

}  // namespace kuv::http
