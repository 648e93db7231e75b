/*
 * Maps a Method to its HTTP verb by position, so the table must keep the enum's order; a value
 * past the table's end gives an empty view.
 */
#include <kuv/part-http/method.hpp>

namespace kuv::http {

std::string_view method_name(Method method) noexcept {
    static constexpr std::string_view names[] = {"GET",  "POST",     "PUT",       "DELETE", "PATCH",
                                                 "HEAD", "OPTIONS",  "PROPFIND",  "PROPPATCH", "MKCOL",
                                                 "COPY", "MOVE",     "LOCK",      "UNLOCK", "REPORT"};
    const auto index = static_cast<std::size_t>(method);
    return index < std::size(names) ? names[index] : std::string_view();
}

}  // namespace kuv::http
