// Header lists: ordered (name, value) pairs; a name may occur more than once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kuv::http {

using Header = std::pair<std::string, std::string>;
using Headers = std::vector<Header>;

// Same length and equal when ASCII letters are compared without case.
bool header_name_equals(std::string_view a, std::string_view b) noexcept;

// The value of the first header with that name (ASCII case ignored), untrimmed.
std::optional<std::string> header_value(const Headers& headers, std::string_view name);

// Removes every header with that name (ASCII case ignored); the others keep their order.
void remove_headers(Headers& headers, std::string_view name);

}  // namespace kuv::http
