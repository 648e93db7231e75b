// Reading request lines and one pixel of a window-sized capture.
#include <kuv/script-protocol/request.hpp>
#include <kuv/script/png.hpp>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

// The line is built before the loop, so the timing covers from_json and the release of its result.
void BM_RequestLineTap(benchmark::State& state) {
    const std::string line =
        R"({"token":"0123456789abcdef","step":{"op":"tap","id":"row_done:Buy%20milk","at":[12.5,8],"modifiers":["shift"]}})";
    for (auto _ : state) benchmark::DoNotOptimize(kuv::script::Request::from_json(line));
}
BENCHMARK(BM_RequestLineTap);

void BM_RequestLineRefused(benchmark::State& state) {
    const std::string line = R"({"token":"t","step":{"op":"tap","repeat":-1}})";
    for (auto _ : state) benchmark::DoNotOptimize(kuv::script::Request::from_json(line));
}
BENCHMARK(BM_RequestLineRefused);

// A 1220 × 800 RGBA capture stored uncompressed (stored DEFLATE blocks), so
// the figure is the reader's own cost, up to the middle row and the last.
std::vector<std::uint8_t> stored_capture(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> rows;
    for (std::uint32_t y = 0; y < height; ++y) {
        // Each row opens with its PNG filter type, and y % 5 cycles through all five, 0 to 4. A
        // row is thus 1 + 1220 * 4 = 4881 bytes, and 800 of them make 3,904,800.
        rows.push_back(y % 5);
        for (std::uint32_t x = 0; x < width * 4; ++x) rows.push_back(static_cast<std::uint8_t>(x ^ y));
    }
    std::vector<std::uint8_t> zlib{0x78, 0x01};
    // A stored block holds its length in 16 bits, so 65535 bytes is the most it can carry. Here
    // that gives 59 full blocks and a last one of 38,235 bytes.
    for (std::size_t at = 0; at < rows.size(); at += 65535) {
        std::size_t length = std::min<std::size_t>(65535, rows.size() - at);
        // Bit 0 marks the final block and the two type bits stay 0 for stored; the rest of the
        // byte is padding, as the length must start on a byte boundary.
        zlib.push_back(at + length == rows.size() ? 1 : 0);
        // Length, then its ones' complement, both low byte first, unlike the big-endian numbers of
        // the PNG chunks.
        zlib.push_back(length & 0xff);
        zlib.push_back(length >> 8);
        zlib.push_back(~length & 0xff);
        zlib.push_back((~length >> 8) & 0xff);
        zlib.insert(zlib.end(), rows.begin() + at, rows.begin() + at + length);
    }
    auto be32 = [](std::vector<std::uint8_t>& out, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    std::vector<std::uint8_t> file{0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    // 13 bytes of IHDR data: width, height and five single-byte fields.
    be32(file, 13);
    file.insert(file.end(), {'I', 'H', 'D', 'R'});
    be32(file, width);
    be32(file, height);
    // Bit depth 8 and colour type 6 (RGBA) match the four bytes per pixel written above.
    file.insert(file.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    be32(file, static_cast<std::uint32_t>(zlib.size()));
    file.insert(file.end(), {'I', 'D', 'A', 'T'});
    file.insert(file.end(), zlib.begin(), zlib.end());
    file.insert(file.end(), {0, 0, 0, 0});
    return file;
}

const std::vector<std::uint8_t>& capture() {
    // Built on the first call and then shared by both PNG benchmarks.
    static const auto file = stored_capture(1220, 800);
    return file;
}

void BM_PngParse(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(kuv::script::png::parse_chunks(capture()));
}
BENCHMARK(BM_PngParse)->Unit(benchmark::kMillisecond);

void BM_PngPixel(benchmark::State& state) {
    // Parsed once outside the loop, so only decode_pixels is timed.
    const auto image = kuv::script::png::parse_chunks(capture()).value();
    const auto row = static_cast<std::uint64_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(kuv::script::png::decode_pixels(image, 610, row));
}
BENCHMARK(BM_PngPixel)->Arg(0)->Arg(400)->Arg(799)->Unit(benchmark::kMillisecond);

} // namespace
