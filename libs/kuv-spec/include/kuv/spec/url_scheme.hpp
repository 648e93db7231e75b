// The part of a URL after its scheme, as incoming links and the automation
// engine compare them.
#pragma once

#include <string>
#include <string_view>

namespace kuv {

// The text after the first "://", or the whole text when it has none.
std::string url_without_scheme(std::string_view url);

} // namespace kuv
