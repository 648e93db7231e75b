// Host parsing for special URLs: IPv6 in brackets, IPv4 in any of the
// numeric forms the URL Standard accepts, or a domain turned into lower-case
// ASCII (international names through IDNA).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kuv::http::detail {

// The serialised host, none when the text is no valid host (empty included).
std::optional<std::string> parse_host(std::string_view text);

}  // namespace kuv::http::detail
