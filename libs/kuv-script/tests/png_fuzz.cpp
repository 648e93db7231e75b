// Any bytes get a pixel, none or an error text from the PNG reader, and any
// stream an output or an error text from the inflater, never a crash.
#include <kuv/script/png.hpp>

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace png = kuv::script::png;
    std::span<const std::uint8_t> bytes(data, size);
    (void)png::inflate(bytes, 1 << 16);
    auto image = png::parse_chunks(bytes);
    if (!image) return 0;
    const std::uint64_t last_x = image->width ? image->width - 1 : 0;
    const std::uint64_t last_y = image->height ? image->height - 1 : 0;
    for (auto [x, y] : {std::pair{std::uint64_t{0}, std::uint64_t{0}}, {last_x / 2, last_y / 2}, {last_x, last_y}}) {
        (void)png::decode_pixels(*image, x, y);
    }
    return 0;
}
