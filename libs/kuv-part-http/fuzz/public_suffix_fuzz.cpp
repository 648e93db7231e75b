// Any byte string: the generated matchers answer as the reference of the
// list's algorithm does, read nothing outside the host, and answer whole
// labels no longer than the host.
#include <kuv/part-http/public_suffix.hpp>

#include "../tests/public_suffix_rules.hpp"

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const kuv::psl::testing::ReferenceSuffixes reference(kuv::psl::testing::read_rules());
    // An exact-size copy, so that AddressSanitizer sees any read past its end.
    const auto copy = std::make_unique<char[]>(size);
    std::copy_n(data, size, copy.get());
    const std::string_view host(copy.get(), size);

    const auto length = kuv::psl::public_suffix_len(host);
    if (length > size) std::abort();
    if (length < size && host[size - length - 1] != '.') std::abort();
    if (length != reference.length(host)) std::abort();
    return 0;
}
