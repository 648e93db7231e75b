/*
 * Formats a creation site as file:line:column text and supplies the default-constructed site
 * through accessor_site.
 */
#include <kuv/reactive/accessor.hpp>
#include <kuv/reactive/key.hpp>

#include <fmt/format.h>

namespace kuv {

std::string CreationSite::display() const { return fmt::format("{}:{}:{}", file, line, column); }

namespace detail {
CreationSite accessor_site() { return {}; }
} // namespace detail

} // namespace kuv
