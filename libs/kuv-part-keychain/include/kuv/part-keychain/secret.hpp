// Secret bytes (an app password) that are wiped before their memory is freed.
//
//   auto secret = kuv::keychain::Secret::from_text(password);
//   if (auto text = secret.as_text()) use(*text);
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace kuv::keychain {

class Secret final {
public:
    Secret() = default;
    // Copies the bytes into a buffer of exactly their length.
    explicit Secret(std::span<const std::uint8_t> bytes);
    static Secret from_text(std::string_view text);

    Secret(Secret&& other) noexcept;
    Secret& operator=(Secret&& other) noexcept;
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    ~Secret() { wipe(); }

    std::span<const std::uint8_t> bytes() const noexcept { return {m_bytes.get(), m_size}; }
    std::size_t size() const noexcept { return m_size; }
    // The bytes as text when they are valid UTF-8.
    std::optional<std::string_view> as_text() const;

    // Overwrites every byte with zeros (writes the optimiser keeps) and frees them.
    void wipe() noexcept;

private:
    std::unique_ptr<std::uint8_t[]> m_bytes;
    std::size_t m_size = 0;
};

// Overwrites memory with zeros in a way the optimiser may not remove.
void wipe_bytes(void* data, std::size_t size) noexcept;

}  // namespace kuv::keychain
