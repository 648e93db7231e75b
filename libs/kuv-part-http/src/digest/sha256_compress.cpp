#include <kuv/part-http/sha256.hpp>

#include "digest/sha256_paths.hpp"

#include <atomic>

namespace kuv::http {
namespace {

// 255 until the processor was probed, then 1 for the SHA extension path and 0
// for the portable one. Racing first callers all store the same value.
constexpr std::uint8_t not_probed = 255;
std::atomic<std::uint8_t> sha_path{not_probed};

}  // namespace

void sha256_compress(std::span<std::uint32_t, 8> state, const std::uint8_t* blocks, std::size_t count) noexcept {
    auto path = sha_path.load(std::memory_order_relaxed);
    if (path == not_probed) {
        path = detail::has_sha_extensions() ? 1 : 0;
        sha_path.store(path, std::memory_order_relaxed);
    }
    if (path == 1) {
        detail::sha256_compress_shani(state, blocks, count);
    } else {
        detail::sha256_compress_portable(state, blocks, count);
    }
}

}  // namespace kuv::http
