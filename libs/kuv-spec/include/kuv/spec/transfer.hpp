// What drag and drop and the clipboard carry: one or more items, each offered
// in one or more representations (a MIME type and its bytes). Between windows
// a payload travels as one block of type "application/vnd.kuv.transfer", so a
// receiving window of the framework gets every item and representation back.
//
//   kuv::TransferPayload payload{{kuv::TransferItem{{{"text/plain", kuv::SharedBytes::copy_of("hi")}}}}};
//   auto block = payload.encode();                  // none when the payload breaks a limit
//   auto back = kuv::TransferPayload::decode(*block);
//
// Block layout (integers are unsigned 32-bit little-endian): "KUVDND" 0x00
// 0x01, item count (1 to 256); per item its representation count (1 to 32);
// per representation the type length (at most 255), the data length, the type
// and the data. Nothing else: no padding, no trailing bytes, at most 64 MiB.
#pragma once

#include <kuv/spec/shared_bytes.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

inline constexpr std::string_view transfer_mime_type = "application/vnd.kuv.transfer";

inline constexpr std::size_t transfer_max_items = 256;
inline constexpr std::size_t transfer_max_representations = 32;
inline constexpr std::size_t transfer_max_type_length = 255;
inline constexpr std::size_t transfer_max_block = 64 * 1024 * 1024;

struct TransferRepresentation {
    std::string mime_type;
    SharedBytes data;

    friend bool operator==(const TransferRepresentation&, const TransferRepresentation&) = default;
};

struct TransferItem {
    std::vector<TransferRepresentation> representations;

    friend bool operator==(const TransferItem&, const TransferItem&) = default;
};

struct TransferPayload {
    std::vector<TransferItem> items;

    // The block for this payload, or none when a count, a type or the size
    // breaks the layout's rules (nothing partial).
    std::optional<std::vector<std::uint8_t>> encode() const;

    // The payload of a well-formed block, or none. Every length is checked
    // against the bytes that remain before anything is read or allocated.
    static std::optional<TransferPayload> decode(std::span<const std::uint8_t> block);

    // Every representation type, in order of first appearance, each once.
    std::vector<std::string> union_types() const;

    friend bool operator==(const TransferPayload&, const TransferPayload&) = default;
};

// At most 255 bytes; exactly one "/" with something on both sides; only
// ASCII letters, digits and ! # $ & + - . ^ _ besides it. So parameters,
// spaces, "*" and non-ASCII types are refused.
bool is_valid_mime_type(std::string_view type);

} // namespace kuv
