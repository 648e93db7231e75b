/*
 * Reads the family and PostScript names out of the bytes of a font file, without any font library.
 * read_font_names finds the table directory, then the "name" table in it, and goes through that
 * table's records. For each wanted name ID it keeps the best-ranked text as UTF-8. A file whose
 * structure doesn't hold up, or that has no family name, gives nothing.
 */
#include <kuv/base/utf8.hpp>
#include <kuv/toolkit-gtk/fonts.hpp>

#include <array>

namespace kuv::gtk {
namespace {

// Reads big-endian integers only inside the file; every read says whether it fit.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    std::size_t size() const { return m_bytes.size(); }
    // Compares by subtraction so that a huge offset or count can't wrap around: with 10 bytes,
    // offset 8 and count 4 fail because 4 is more than the 2 left.
    bool has(std::size_t offset, std::size_t count) const {
        return offset <= m_bytes.size() && count <= m_bytes.size() - offset;
    }
    // This, u32 and slice don't test the range themselves; a caller needs a has that covers the
    // bytes, or a known size, first.
    std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(m_bytes[at] << 8 | m_bytes[at + 1]); }
    std::uint32_t u32(std::size_t at) const {
        // Each high byte is widened before the shift, since a byte of 0x80 or more shifted by 24
        // would not fit a signed int.
        return static_cast<std::uint32_t>(m_bytes[at]) << 24 | static_cast<std::uint32_t>(m_bytes[at + 1]) << 16 |
               static_cast<std::uint32_t>(m_bytes[at + 2]) << 8 | m_bytes[at + 3];
    }
    // The array of five is four letters and the terminating null, which isn't compared. A tag past
    // the end is simply no match.
    bool tag_is(std::size_t at, const char (&tag)[5]) const {
        return has(at, 4) && m_bytes[at] == std::uint8_t(tag[0]) && m_bytes[at + 1] == std::uint8_t(tag[1]) &&
               m_bytes[at + 2] == std::uint8_t(tag[2]) && m_bytes[at + 3] == std::uint8_t(tag[3]);
    }
    std::span<const std::uint8_t> slice(std::size_t at, std::size_t count) const { return m_bytes.subspan(at, count); }

private:
    std::span<const std::uint8_t> m_bytes;
};

// An odd last byte is dropped.
std::string utf16_be(std::span<const std::uint8_t> bytes) {
    std::string text;
    const std::size_t units = bytes.size() / 2;
    auto unit = [&](std::size_t i) { return static_cast<char16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]); };
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t first = unit(i);
        if (first >= 0xD800 && first <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // second unit is then skipped.
            utf8::append(text, 0x10000 + ((char32_t(first) - 0xD800) << 10) + (char32_t(unit(i + 1)) - 0xDC00));
            ++i;
        } else if (first >= 0xD800 && first <= 0xDFFF) {
            // A surrogate without its partner becomes the replacement character, and the unit
            // after it is read on its own.
            utf8::append(text, 0xFFFD);
        } else {
            utf8::append(text, first);
        }
    }
    return text;
}

std::string latin1(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (const auto byte : bytes) utf8::append(text, byte);
    return text;
}

struct Candidate {
    std::string text;
    // -1 means nothing found yet, so even a candidate of quality 0 replaces it.
    int quality = -1;
};

// Where the first font's table directory starts, or none.
std::optional<std::size_t> table_directory(const Reader& file) {
    if (!file.tag_is(0, "ttcf")) return 0;
    if (!file.has(0, 16)) return std::nullopt;
    // This offset comes from the file unchecked; find_name_table tests it before reading there.
    return file.u32(12);
}

std::optional<std::pair<std::size_t, std::size_t>> find_name_table(const Reader& file, std::size_t directory) {
    if (!file.has(directory, 4)) return std::nullopt;
    const bool known_version = (file.u32(directory) == 0x00010000) || file.tag_is(directory, "OTTO") ||
                               file.tag_is(directory, "true");
    if (!known_version || !file.has(directory, 6)) return std::nullopt;
    // Caps the claimed count by what the file could hold: 200 bytes with the directory at 0 allow
    // 12 records at most, whatever the count says. The test in the loop still catches a last
    // record that runs over the end.
    const std::size_t tables = std::min<std::size_t>(file.u16(directory + 4), (file.size() - directory) / 16);
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t record = directory + 12 + 16 * i;
        if (!file.has(record, 16)) return std::nullopt;
        if (!file.tag_is(record, "name")) continue;
        // The offset counts from the start of the file, not from the directory, in a collection
        // too.
        const std::size_t offset = file.u32(record + 8);
        const std::size_t length = file.u32(record + 12);
        // Six bytes are the table's header, which read_font_names reads without a further test.
        if (!file.has(offset, length) || length < 6) return std::nullopt;
        return std::pair{offset, length};
    }
    return std::nullopt;
}

} // namespace

std::optional<FontNames> read_font_names(std::span<const std::uint8_t> bytes) {
    const Reader file(bytes);
    if (file.size() < 4) return std::nullopt;
    const auto directory = table_directory(file);
    if (!directory) return std::nullopt;
    const auto name_table = find_name_table(file, *directory);
    if (!name_table) return std::nullopt;
    const auto [table_offset, table_length] = *name_table;
    const Reader table(file.slice(table_offset, table_length));
    const std::size_t count = table.u16(2);
    const std::size_t storage = table.u16(4);
    if (count == 0) return std::nullopt;

    std::array<Candidate, 3> kept;  // name IDs 1, 6 and 16
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t record = 6 + 12 * i;
        // A record outside the table rejects the whole font, whereas a text outside it, tested
        // below, only skips that record.
        if (!table.has(record, 12)) return std::nullopt;
        const std::uint16_t platform = table.u16(record);
        const std::uint16_t encoding = table.u16(record + 2);
        const std::uint16_t language = table.u16(record + 4);
        const std::uint16_t name_id = table.u16(record + 6);
        const std::size_t length = table.u16(record + 8);
        const std::size_t start = storage + table.u16(record + 10);
        const std::size_t slot = name_id == 1 ? 0 : name_id == 6 ? 1 : name_id == 16 ? 2 : 3;
        if (slot == 3 || start + length > table.size()) continue;
        const auto raw = table.slice(start, length);
        Candidate candidate;
        // Ranks the sources: platform 3 with language 0x0409 is 3, platform 3 otherwise 2,
        // platform 0 is 1, and platform 1 with encoding 0 is 0.
        if (platform == 3) candidate = {utf16_be(raw), language == 0x0409 ? 3 : 2};
        else if (platform == 0) candidate = {utf16_be(raw), 1};
        else if (platform == 1 && encoding == 0) candidate = {latin1(raw), 0};
        else continue;
        candidate.text = std::string(utf8::trim(candidate.text));
        if (candidate.text.empty()) continue;
        // Strictly greater, so the first of equally ranked texts stays.
        if (candidate.quality > kept[slot].quality) kept[slot] = std::move(candidate);
    }
    // Name ID 16 wins over ID 1 whenever it was found, even at a lower quality.
    const Candidate& family = kept[2].quality >= 0 ? kept[2] : kept[0];
    if (family.quality < 0) return std::nullopt;
    FontNames names{family.text, std::nullopt};
    if (kept[1].quality >= 0) names.postscript_name = kept[1].text;
    return names;
}

} // namespace kuv::gtk
