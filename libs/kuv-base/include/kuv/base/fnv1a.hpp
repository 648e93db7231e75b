// 64-bit FNV-1a: a small hash that is the same in every run and build, for
// names, cache keys and ids that must stay stable. Fed in pieces.
//
//   auto name = kuv::Fnv1a::of(url);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kuv {

class Fnv1a final {
public:
    void add(std::uint8_t byte) {
        m_value ^= byte;
        m_value *= 0x100000001b3ULL;
    }
    void add(std::string_view bytes) {
        for (unsigned char byte : bytes) add(static_cast<std::uint8_t>(byte));
    }
    void add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i) add(bytes[i]);
    }
    [[nodiscard]] std::uint64_t value() const { return m_value; }

    static std::uint64_t of(std::string_view bytes) {
        Fnv1a hash;
        hash.add(bytes);
        return hash.value();
    }

private:
    std::uint64_t m_value = 0xcbf29ce484222325ULL;
};

} // namespace kuv
