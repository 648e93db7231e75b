// The 64-bit FNV-1a hash, fed in pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kuv::persistence {

// Folds bytes one at a time into a single running state, so pieces leave no boundary: feeding "ab"
// then "c" gives the same value as "abc".
class Fnv1a final {
public:
    void feed(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            // The XOR comes before the multiplication; swapped, this would be FNV-1, with
            // different hashes.
            m_hash ^= bytes[i];
            m_hash *= 0x100000001b3ULL;
        }
    }
    [[nodiscard]] std::uint64_t value() const { return m_hash; }

    static std::uint64_t of(std::string_view text) {
        Fnv1a hash;
        hash.feed(text.data(), text.size());
        return hash.value();
    }

private:
    // Also the result when nothing is fed.
    std::uint64_t m_hash = 0xcbf29ce484222325ULL;
};

} // namespace kuv::persistence
