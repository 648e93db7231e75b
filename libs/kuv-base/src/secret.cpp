/*
 * Holds secret bytes in a buffer of exactly their size and overwrites them before the memory is
 * released or replaced. An empty secret has no buffer and size zero.
 */
#include <kuv/base/secret.hpp>

#include <kuv/base/utf8.hpp>

#include <string.h>

#include <algorithm>
#include <utility>

namespace kuv {

void wipe_bytes(void* data, std::size_t size) noexcept {
    // explicit_bzero, unlike memset, is not dropped by the compiler when the memory is no longer
    // read.
    if (data != nullptr && size != 0) explicit_bzero(data, size);
}

// Stretches the text over its whole capacity first, because characters of an earlier, longer value
// can remain beyond the current end.
void wipe_string(std::string& text) noexcept {
    // Growing within the capacity allocates nothing and so cannot throw.
    text.resize(text.capacity());
    wipe_bytes(text.data(), text.size());
    text.clear();
}

Secret::Secret(std::span<const std::uint8_t> bytes)
    : m_bytes(bytes.empty() ? nullptr : new std::uint8_t[bytes.size()]), m_size(bytes.size()) {
    std::copy(bytes.begin(), bytes.end(), m_bytes.get());
}

Secret Secret::from_text(std::string_view text) {
    return Secret(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Secret Secret::concat(std::initializer_list<std::string_view> pieces) {
    std::size_t size = 0;
    // Summing first allows one allocation; growing a buffer would leave partial copies in freed
    // memory.
    for (const auto piece : pieces) size += piece.size();
    Secret joined;
    if (size == 0) return joined;
    joined.m_bytes.reset(new std::uint8_t[size]);
    joined.m_size = size;
    auto* out = joined.m_bytes.get();
    for (const auto piece : pieces) out = std::copy(piece.begin(), piece.end(), out);
    return joined;
}

Secret& Secret::operator=(const Secret& other) {
    // The copy is made first, so if its allocation throws, this secret keeps its value; the move
    // then wipes the old bytes.
    if (this != &other) *this = Secret(other);
    return *this;
}

Secret::Secret(Secret&& other) noexcept
    : m_bytes(std::move(other.m_bytes)), m_size(std::exchange(other.m_size, 0)) {}

Secret& Secret::operator=(Secret&& other) noexcept {
    if (this != &other) {
        wipe();
        m_bytes = std::move(other.m_bytes);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

// Gives a view, not a copy: it must not be used after the secret is wiped, assigned or destroyed.
std::optional<std::string_view> Secret::as_text() const {
    const std::string_view text = view();
    if (!utf8::is_valid(text)) return std::nullopt;
    return text;
}

void Secret::wipe() noexcept {
    // The buffer has exactly the secret's length, so there is no spare capacity.
    wipe_bytes(m_bytes.get(), m_size);
    m_bytes.reset();
    m_size = 0;
}

}  // namespace kuv
