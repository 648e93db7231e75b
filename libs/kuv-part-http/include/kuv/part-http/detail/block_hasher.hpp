// The streaming layer shared by SHA-256 and MD5: buffers an incomplete block,
// hands whole blocks straight from the caller's bytes to the block function,
// and pads at the end (0x80, zeros, the length in bits).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kuv::http::detail {

template <class Traits>
class BlockHasher final {
public:
    using State = std::array<std::uint32_t, Traits::state_words>;
    using Digest = std::array<std::uint8_t, Traits::digest_size>;

    BlockHasher() noexcept = default;

    void update(std::span<const std::uint8_t> bytes) noexcept;
    void update(std::string_view text) noexcept {
        update(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }

    [[nodiscard]] Digest finalize() && noexcept;

    [[nodiscard]] static Digest digest(std::span<const std::uint8_t> bytes) noexcept {
        BlockHasher hasher;
        hasher.update(bytes);
        return std::move(hasher).finalize();
    }
    [[nodiscard]] static Digest digest(std::string_view text) noexcept {
        BlockHasher hasher;
        hasher.update(text);
        return std::move(hasher).finalize();
    }

private:
    static constexpr std::size_t block_size = 64;
    // The buffer's last byte holds its fill: a full buffer is compressed at
    // once, so between calls it never holds more than 63 bytes.
    std::uint8_t fill() const noexcept { return m_buffer[block_size - 1]; }

    State m_state = Traits::initial_state;
    std::uint64_t m_blocks = 0;
    std::array<std::uint8_t, block_size> m_buffer{};
};

}  // namespace kuv::http::detail
