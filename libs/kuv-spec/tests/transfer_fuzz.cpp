// Any bytes decode to nothing or to a payload whose encoding is exactly
// those bytes (the layout has one encoding per payload), never a crash or a
// read past the block.
#include <kuv/spec/transfer.hpp>

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> block(data, size);
    auto payload = kuv::TransferPayload::decode(block);
    if (!payload) return 0;
    auto again = payload->encode();
    if (!again || !std::equal(again->begin(), again->end(), block.begin(), block.end())) std::abort();
    (void)payload->union_types();
    return 0;
}
