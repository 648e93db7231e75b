/*
 * Unpacks a raw DEFLATE stream into a byte vector, stopping early once the wanted size is reached.
 * The main loop reads each block's header, then copies stored bytes or picks a pair of Huffman
 * codes, fixed or read from the stream, and decodes symbols with it. Blocks share one bit reader
 * and one output, since a match may reach back into earlier blocks. Errors inside are thrown and
 * become the error text at the outer function.
 */
#include "huffman.hpp"

#include <kuv/script/png.hpp>

#include <algorithm>

namespace kuv::script::png {

namespace {

// Limits the memory set aside up front, not the output, which may still grow past it.
constexpr std::size_t reserve_limit = 64 * 1024 * 1024;
// No DEFLATE stream yields more than 258 bytes for two bits: reserving
// beyond that would only cost time.
constexpr std::size_t max_expansion = 1032;

// Indexed by symbol - 257. Symbol 266 has index 9: base 13 plus one extra bit, so a length of 13
// or 14.
constexpr std::array<std::uint16_t, 29> length_base{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> length_extra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> distance_base{1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                                      33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                                      1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> distance_extra{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                      6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which the stream sends the lengths of the code length code. Those it leaves out at
// the end stay 0, meaning no code.
constexpr std::array<std::uint8_t, 19> code_length_order{16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Decodes one Huffman-coded block, or its part up to the wanted size.
void inflate_block(BitReader& input, const Huffman& literals, const Huffman& distances,
                   std::vector<std::uint8_t>& out, std::size_t wanted) {
    // The size is checked between symbols only, so a last match can overshoot wanted by up to 257
    // bytes.
    while (out.size() < wanted) {
        unsigned symbol = literals.decode(input);
        if (symbol < 256) {
            out.push_back(static_cast<std::uint8_t>(symbol));
            continue;
        }
        if (symbol == 256) return;
        // The fixed code also has codes for 286 and 287, which would index past the length tables.
        if (symbol > 285) throw InflateError{"bad length code"};
        std::size_t length = length_base[symbol - 257] + input.bits(length_extra[symbol - 257]);
        unsigned distance_symbol = distances.decode(input);
        if (distance_symbol > 29) throw InflateError{"bad distance code"};
        std::size_t distance = distance_base[distance_symbol] + input.bits(distance_extra[distance_symbol]);
        if (distance > out.size()) throw InflateError{"distance before the start"};
        // Byte by byte because source and target may overlap: distance 1 with length 5 repeats the
        // last byte five times. As out grows, the same distance points one byte further on.
        for (std::size_t i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
    }
}

// Built on first use and then shared. Only 30 of the 32 five-bit distance codes are assigned; the
// other two end in "bad Huffman code".
const std::pair<Huffman, Huffman>& fixed_codes() {
    static const std::pair<Huffman, Huffman> codes = [] {
        std::array<std::uint8_t, 288> literal_lengths{};
        std::fill(literal_lengths.begin(), literal_lengths.begin() + 144, 8);
        std::fill(literal_lengths.begin() + 144, literal_lengths.begin() + 256, 9);
        std::fill(literal_lengths.begin() + 256, literal_lengths.begin() + 280, 7);
        std::fill(literal_lengths.begin() + 280, literal_lengths.end(), 8);
        std::array<std::uint8_t, 30> distance_lengths{};
        distance_lengths.fill(5);
        return std::pair{Huffman(literal_lengths), Huffman(distance_lengths)};
    }();
    return codes;
}

// Reads the header of a dynamic block: three counts, the code length code, then the lengths of
// both codes written with it. The reader is left at the block's first symbol.
std::pair<Huffman, Huffman> dynamic_codes(BitReader& input) {
    const std::size_t literal_count = input.bits(5) + 257;
    const std::size_t distance_count = input.bits(5) + 1;
    const std::size_t code_length_count = input.bits(4) + 4;
    std::array<std::uint8_t, 19> code_lengths{};
    for (std::size_t i = 0; i < code_length_count; ++i) {
        code_lengths[code_length_order[i]] = static_cast<std::uint8_t>(input.bits(3));
    }
    Huffman code_length_code(code_lengths);

    const std::size_t total = literal_count + distance_count;
    // Literal and distance lengths form one list, because a repeat may run across the border
    // between them.
    std::vector<std::uint8_t> lengths(total, 0);
    for (std::size_t index = 0; index < total;) {
        unsigned symbol = code_length_code.decode(input);
        if (symbol < 16) {
            lengths[index++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        std::uint8_t repeated = 0;
        std::size_t count = 0;
        // 16 repeats the previous length 3 to 6 times, 17 writes 3 to 10 zeros, and 18 writes 11
        // to 138.
        if (symbol == 16) {
            if (index == 0) throw InflateError{"repeat with no previous length"};
            repeated = lengths[index - 1];
            count = 3 + input.bits(2);
        } else if (symbol == 17) {
            count = 3 + input.bits(3);
        } else {
            count = 11 + input.bits(7);
        }
        // Must come before the fill, which would otherwise write past the end of lengths.
        if (index + count > total) throw InflateError{"too many code lengths"};
        std::fill_n(lengths.begin() + static_cast<std::ptrdiff_t>(index), count, repeated);
        index += count;
    }
    std::span<const std::uint8_t> all(lengths);
    return {Huffman(all.first(literal_count)), Huffman(all.subspan(literal_count))};
}

} // namespace

std::expected<std::vector<std::uint8_t>, std::string> inflate(std::span<const std::uint8_t> stream,
                                                              std::size_t wanted) {
    std::vector<std::uint8_t> out;
    out.reserve(std::min({wanted, reserve_limit, stream.size() * max_expansion + 258}));
    BitReader input(stream);
    try {
        for (;;) {
            // Also ends the loop after a block that was left half read, before its remaining bits
            // could be taken for a header. With wanted 0 nothing is read.
            if (out.size() >= wanted) return out;
            const bool final_block = input.bits(1) == 1;
            switch (input.bits(2)) {
            case 0: {
                // take_bytes reads from the byte position, so the bits left over from the header
                // byte have to go first.
                input.align_to_byte();
                if (input.remaining_bytes() < 4) throw InflateError{"short stored block"};
                auto header = input.take_bytes(4);
                // Low byte first: 0x05, 0x01 is 261.
                std::size_t length = header[0] | (header[1] << 8); // NLEN is not compared
                if (input.remaining_bytes() < length) throw InflateError{"short stored block"};
                auto stored = input.take_bytes(length);
                out.insert(out.end(), stored.begin(), stored.end());
                break;
            }
            case 1: {
                const auto& [literals, distances] = fixed_codes();
                inflate_block(input, literals, distances, out, wanted);
                break;
            }
            case 2: {
                auto [literals, distances] = dynamic_codes(input);
                inflate_block(input, literals, distances, out, wanted);
                break;
            }
            default: throw InflateError{"bad deflate block type"};
            }
            // The last block may end short of wanted, and that is no error here: the caller has to
            // compare sizes.
            if (final_block) return out;
        }
    } catch (const InflateError& error) {
        return std::unexpected(std::string(error.message));
    }
}

} // namespace kuv::script::png
