// Memory sizes: a byte count given as a plain integer or as a decimal number
// with a unit ("500MB", "1G", "512MiB", "1.5KiB").
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kuv::script::memory {

// The byte count of a text, or none when it is no valid memory size: digits
// with at most one point (no sign, no exponent), then an optional unit (b, k,
// kb, m, mb, g, gb, t, tb, kib, mib, gib, tib, any ASCII case) with white
// space allowed around it. The result must be a whole number of bytes within
// 64 bits.
std::optional<std::uint64_t> parse_memory_size(std::string_view text);

// Reads a JSON member as a memory size: a non-negative integer within 64
// bits, or a text that parse_memory_size accepts.
std::expected<std::uint64_t, std::string> read_input(const nlohmann::json& value);

} // namespace kuv::script::memory
