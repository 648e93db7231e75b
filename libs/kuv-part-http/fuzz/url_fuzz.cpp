// Any byte string, read as a base URL and, after its first NUL, a reference:
// every URL that parses or resolves reads back from its own text unchanged.
#include <kuv/part-http/url.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

namespace {

void expect_round_trip(const std::optional<kuv::http::Url>& url) {
    if (url && kuv::http::Url::parse(url->serialize()) != url) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so that AddressSanitizer sees any read past its end.
    const auto copy = std::make_unique<char[]>(size);
    std::copy_n(data, size, copy.get());
    const std::string_view input(copy.get(), size);
    const auto nul = input.find('\0');
    const auto base = kuv::http::Url::parse(input.substr(0, nul));
    expect_round_trip(base);
    if (nul == std::string_view::npos) return 0;
    const auto reference = input.substr(nul + 1);
    expect_round_trip(kuv::http::Url::parse(reference));
    if (base) expect_round_trip(base->resolve(reference));
    return 0;
}
