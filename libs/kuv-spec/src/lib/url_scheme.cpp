#include <kuv/spec/url_scheme.hpp>

namespace kuv {

std::string url_without_scheme(std::string_view url) {
    const auto separator = url.find("://");
    return std::string(separator == std::string_view::npos ? url : url.substr(separator + 3));
}

} // namespace kuv
