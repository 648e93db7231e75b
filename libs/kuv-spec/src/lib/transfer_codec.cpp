/*
 * Packs a list of items, each holding typed representations, into one byte block, and parses such
 * a block back. The block is eight magic bytes and an item count, then for each item a
 * representation count, and for each representation two lengths followed by the type and the data.
 * Numbers take four bytes, lowest byte first. encode and decode put types through the same test,
 * and both give no result instead of a partial one when a check fails. In decode, a single Reader
 * moves through the block, so the order of the reads is the format.
 */
#include <kuv/spec/transfer.hpp>

#include <kuv/base/utf8.hpp>

#include <algorithm>
#include <array>

namespace kuv {

namespace {

// decode compares all eight bytes, so a block that differs only in the last one is refused too.
constexpr std::array<std::uint8_t, 8> magic{'K', 'U', 'V', 'D', 'N', 'D', 0x00, 0x01};

// Letters, digits and a few signs only. "/" is not among them, so the caller must step over its
// one slash, and ";" or a space makes a type invalid: "text/plain;a=b" fails.
bool is_type_byte(unsigned char byte) {
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')) return true;
    return std::string_view("!#$&+-.^_").find(static_cast<char>(byte)) != std::string_view::npos;
}

// A type that may be written into, or read from, an item that already holds `earlier`.
bool is_acceptable_type(std::string_view type, std::span<const TransferRepresentation> earlier) {
    // The comparisons are exact, so "Text/plain" and "text/plain" count as two types.
    if (!is_valid_mime_type(type) || type == transfer_mime_type) return false;
    return std::none_of(earlier.begin(), earlier.end(),
                        [&](const TransferRepresentation& r) { return r.mime_type == type; });
}

// Lowest byte first: 258 becomes 02 01 00 00. Bits above the 32nd are dropped.
void put_u32(std::vector<std::uint8_t>& out, std::size_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Reads the block front to back; every read is checked against what remains.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> block) : m_rest(block) {}

    std::size_t remaining() const { return m_rest.size(); }

    // Builds the value from the last byte down, which gives the same number on any host: 02 01 00
    // 00 reads as 258. When fewer than four bytes remain, nothing is consumed.
    std::optional<std::uint32_t> u32() {
        if (m_rest.size() < 4) return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = (value << 8) | m_rest[static_cast<std::size_t>(i)];
        m_rest = m_rest.subspan(4);
        return value;
    }

    // The result is a view into the block, not a copy, so it is valid only as long as the block
    // is.
    std::optional<std::span<const std::uint8_t>> bytes(std::size_t count) {
        if (m_rest.size() < count) return std::nullopt;
        auto taken = m_rest.first(count);
        m_rest = m_rest.subspan(count);
        return taken;
    }

private:
    std::span<const std::uint8_t> m_rest;
};

std::optional<TransferRepresentation> read_representation(Reader& reader,
                                                          std::span<const TransferRepresentation> earlier) {
    // Eight bytes cover both length fields, which is why the two reads below are dereferenced
    // without a check.
    if (reader.remaining() < 8) return std::nullopt;
    const std::uint32_t type_length = *reader.u32();
    const std::uint32_t data_length = *reader.u32();
    if (type_length > transfer_max_type_length) return std::nullopt;
    auto type_bytes = reader.bytes(type_length);
    if (!type_bytes) return std::nullopt;
    std::string_view type(reinterpret_cast<const char*>(type_bytes->data()), type_bytes->size());
    if (!utf8::is_valid(type) || !is_acceptable_type(type, earlier)) return std::nullopt;
    // The data length comes straight from the block; bytes() refuses it here if it exceeds what is
    // left.
    auto data = reader.bytes(data_length);
    if (!data) return std::nullopt;
    return TransferRepresentation{std::string(type), SharedBytes::copy_of(*data)};
}

std::optional<TransferItem> read_item(Reader& reader) {
    auto count = reader.u32();
    // The count is limited before reserve, so a huge number in the block cannot ask for a huge
    // allocation.
    if (!count || *count < 1 || *count > transfer_max_representations) return std::nullopt;
    TransferItem item;
    item.representations.reserve(*count);
    for (std::uint32_t i = 0; i < *count; ++i) {
        // Passing the representations read so far is what refuses a repeated type. The list is per
        // item, so two items may share a type.
        auto representation = read_representation(reader, item.representations);
        if (!representation) return std::nullopt;
        item.representations.push_back(std::move(*representation));
    }
    return item;
}

} // namespace

// Needs exactly one slash with something on both sides: "a/b" passes, while "", "a/", "/b" and
// "a/b/c" fail.
bool is_valid_mime_type(std::string_view type) {
    if (type.size() > transfer_max_type_length) return false;
    const auto slash = type.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == type.size()) return false;
    if (type.find('/', slash + 1) != std::string_view::npos) return false;
    for (std::size_t i = 0; i < type.size(); ++i) {
        if (i != slash && !is_type_byte(static_cast<unsigned char>(type[i]))) return false;
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> TransferPayload::encode() const {
    if (items.empty() || items.size() > transfer_max_items) return std::nullopt;
    std::vector<std::uint8_t> out(magic.begin(), magic.end());
    put_u32(out, items.size());
    for (const auto& item : items) {
        const auto& representations = item.representations;
        if (representations.empty() || representations.size() > transfer_max_representations) return std::nullopt;
        put_u32(out, representations.size());
        for (std::size_t i = 0; i < representations.size(); ++i) {
            const auto& [type, data] = representations[i];
            // first(i) stops short of the current entry, which would otherwise match itself.
            if (!is_acceptable_type(type, std::span(representations).first(i))) return std::nullopt;
            // Compared piecewise so that no sum can wrap.
            const std::size_t room = transfer_max_block - out.size();
            if (room < 8 || room - 8 < type.size() || room - 8 - type.size() < data.size()) return std::nullopt;
            put_u32(out, type.size());
            put_u32(out, data.size());
            out.insert(out.end(), type.begin(), type.end());
            out.insert(out.end(), data.span().begin(), data.span().end());
        }
    }
    return out;
}

std::optional<TransferPayload> TransferPayload::decode(std::span<const std::uint8_t> block) {
    // Twelve is the magic plus the item count, so the comparison and the unchecked u32() below
    // have their bytes.
    if (block.size() < 12 || block.size() > transfer_max_block) return std::nullopt;
    if (!std::equal(magic.begin(), magic.end(), block.begin())) return std::nullopt;
    Reader reader(block.subspan(magic.size()));
    const std::uint32_t count = *reader.u32();
    if (count < 1 || count > transfer_max_items) return std::nullopt;
    TransferPayload payload;
    payload.items.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        auto item = read_item(reader);
        if (!item) return std::nullopt;
        payload.items.push_back(std::move(*item));
    }
    // Bytes left over after the last item make the whole block invalid.
    if (reader.remaining() != 0) return std::nullopt;
    return payload;
}

// Keeps the order of first appearance: items with {a/x, a/y} and {a/y, a/z} give a/x, a/y, a/z.
std::vector<std::string> TransferPayload::union_types() const {
    std::vector<std::string> types;
    for (const auto& item : items) {
        for (const auto& representation : item.representations) {
            if (std::find(types.begin(), types.end(), representation.mime_type) == types.end())
                types.push_back(representation.mime_type);
        }
    }
    return types;
}

} // namespace kuv
