/*
 * Owns secret bytes in one exactly sized heap buffer and zeroes them before release. Destruction,
 * move assignment and an explicit wipe all go through the same routine, and moving hands the
 * buffer over without leaving a second copy.
 */
#include <kuv/part-keychain/secret.hpp>

#include <kuv/base/utf8.hpp>

#include <string.h>

#include <algorithm>
#include <utility>

namespace kuv::keychain {

void wipe_bytes(void* data, std::size_t size) noexcept {
    if (data != nullptr && size != 0) explicit_bzero(data, size);
}

// Empty input allocates nothing and leaves a null pointer with size 0, the same state as a
// default-constructed or moved-from Secret.
Secret::Secret(std::span<const std::uint8_t> bytes)
    : m_bytes(bytes.empty() ? nullptr : new std::uint8_t[bytes.size()]), m_size(bytes.size()) {
    std::copy(bytes.begin(), bytes.end(), m_bytes.get());
}

Secret Secret::from_text(std::string_view text) {
    return Secret(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Moving the pointer does not reset the size, so it is exchanged for 0; otherwise bytes() of the
// source would span a null pointer.
Secret::Secret(Secret&& other) noexcept
    : m_bytes(std::move(other.m_bytes)), m_size(std::exchange(other.m_size, 0)) {}

Secret& Secret::operator=(Secret&& other) noexcept {
    if (this != &other) {
        // Assigning the pointer alone would free the old buffer with its contents intact.
        wipe();
        m_bytes = std::move(other.m_bytes);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

// The view points into the buffer, so it must not be used after this Secret is wiped, reassigned
// or destroyed.
std::optional<std::string_view> Secret::as_text() const {
    std::string_view text(reinterpret_cast<const char*>(m_bytes.get()), m_size);
    if (!utf8::is_valid(text)) return std::nullopt;
    return text;
}

void Secret::wipe() noexcept {
    // The buffer has exactly the secret's length, so there is no spare capacity.
    wipe_bytes(m_bytes.get(), m_size);
    m_bytes.reset();
    m_size = 0;
}

}  // namespace kuv::keychain
