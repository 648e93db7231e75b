// Row identity: the 64-bit id that names a row of a collection across
// refreshes and is what the native list and outline views are given as the
// row's key. It is SipHash-1-3 with both keys zero, so a key gives the same id
// in every run and on every machine. A text key is hashed as its UTF-8 bytes
// followed by one 0xFF byte (so "" and "a" never meet an integer key's
// eight bytes); an integer key as its eight bytes, least significant first.
//
//   const std::uint64_t id = kuv::row_id("inbox");
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kuv {

namespace detail {
// SipHash with the given keys and numbers of compression and finalisation
// rounds; general so that it can be checked against the published vectors.
std::uint64_t siphash(std::span<const std::uint8_t> message, std::uint64_t k0, std::uint64_t k1, int c_rounds,
                      int d_rounds);
} // namespace detail

// SipHash-1-3 of a message with both keys zero.
inline std::uint64_t siphash13(std::span<const std::uint8_t> message) { return detail::siphash(message, 0, 0, 1, 3); }

std::uint64_t row_id(std::string_view text_key);
std::uint64_t row_id(std::uint64_t integer_key);
inline std::uint64_t row_id(const std::string& text_key) { return row_id(std::string_view(text_key)); }
inline std::uint64_t row_id(const char* text_key) { return row_id(std::string_view(text_key)); }

} // namespace kuv
