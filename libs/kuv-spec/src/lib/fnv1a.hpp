// 64-bit FNV-1a: a small hash that is the same in every run and build, for
// names and cache keys that must stay stable.
#pragma once

#include <cstdint>
#include <string_view>

namespace kuv::detail {

class Fnv1a final {
public:
    void add(std::uint8_t byte) {
        m_value ^= byte;
        m_value *= 0x100000001b3ULL;
    }
    void add(std::string_view bytes) {
        for (unsigned char byte : bytes) add(static_cast<std::uint8_t>(byte));
    }
    std::uint64_t value() const { return m_value; }

private:
    std::uint64_t m_value = 0xcbf29ce484222325ULL;
};

} // namespace kuv::detail
