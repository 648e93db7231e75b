// Header lists: ordered (name, value) pairs; a name may occur more than once.
#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kuv::http {

// One header. Its value is wiped before its memory is freed or reused: an
// Authorization, Proxy-Authorization or Cookie value carries a credential,
// and a value goes through lists, copies and moves on its way to the wire.
struct Header {
    std::string name;
    std::string value;

    Header() = default;
    template <class Name, class Value>
        requires std::constructible_from<std::string, Name> && std::constructible_from<std::string, Value>
    Header(Name&& name, Value&& value) : name(std::forward<Name>(name)), value(std::forward<Value>(value)) {}
    Header(const Header&) = default;
    Header(Header&&) noexcept = default;
    Header& operator=(const Header& other);
    Header& operator=(Header&& other) noexcept;
    ~Header();

    bool operator==(const Header&) const = default;
};

using Headers = std::vector<Header>;

// Same length and equal when ASCII letters are compared without case.
bool header_name_equals(std::string_view a, std::string_view b) noexcept;

// The value of the first header with that name (ASCII case ignored), untrimmed.
std::optional<std::string> header_value(const Headers& headers, std::string_view name);
bool has_header(const Headers& headers, std::string_view name) noexcept;

// Removes every header with that name (ASCII case ignored); the others keep their order.
void remove_headers(Headers& headers, std::string_view name);

}  // namespace kuv::http
