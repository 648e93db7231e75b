/*
 * Pins down the binary block for a transfer payload, a list of items that each hold data under one
 * or more MIME types. A fixed block anchors the layout, and the limits are then tested from both
 * sides: hand-built bytes go to decode, and payload objects that break the same rules go to
 * encode. Random payloads must survive a round trip, while randomly edited blocks must either be
 * refused or encode back to the very same bytes.
 */
#include <kuv/spec/transfer.hpp>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The data arrives as a view and callers pass temporary strings, so the representation has to hold
// bytes of its own.
kuv::TransferRepresentation rep(std::string type, std::string_view data) {
    return {std::move(type), kuv::SharedBytes::copy_of(data)};
}

// Does no checking, so the refusal tests can build broken payloads and leave it to encode to
// reject them.
kuv::TransferPayload one_item(std::vector<kuv::TransferRepresentation> representations) {
    return kuv::TransferPayload{{kuv::TransferItem{std::move(representations)}}};
}

// Builds blocks by hand, so that the decoder meets layouts the encoder never writes.
struct BlockBuilder {
    // Starts with the eight fixed leading bytes, so a case goes on directly with the item count.
    // The last of them is the version, which one case below changes to 2.
    Bytes bytes{'K', 'U', 'V', 'D', 'N', 'D', 0x00, 0x01};

    // Writes the low byte first whatever the host's byte order: 257 becomes 01 01 00 00. Returns
    // the builder so that calls can be chained.
    BlockBuilder& u32(std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
        return *this;
    }
    // Adds raw bytes without a length, which lets a case announce a length that differs from what
    // follows.
    BlockBuilder& text(std::string_view value) {
        bytes.insert(bytes.end(), value.begin(), value.end());
        return *this;
    }
    // Both lengths come before both contents. For text/plain with the data a, that is 10 and 1 as
    // four bytes each, then 11 bytes of content, 19 in total.
    BlockBuilder& representation(std::string_view type, std::string_view data) {
        return u32(static_cast<std::uint32_t>(type.size())).u32(static_cast<std::uint32_t>(data.size())).text(type).text(data);
    }
};

// Spelled out and not produced by encode: if encode and decode changed the layout together, round
// trips would still pass, but the comparison with these bytes would not.
const Bytes golden{0x4B, 0x55, 0x56, 0x44, 0x4E, 0x44, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01,
                   0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 't',  'e',
                   'x',  't',  '/',  'p',  'l',  'a',  'i',  'n',  'a',  'b',  'c'};

TEST(TransferPayload, EncodesTheGoldenBlockAndDecodesItBack) {
    auto payload = one_item({rep("text/plain", "abc")});
    auto block = payload.encode();
    ASSERT_TRUE(block);
    EXPECT_EQ(*block, golden);
    auto back = kuv::TransferPayload::decode(golden);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, payload);
}

// Where possible a block breaks a single rule and is well formed otherwise, so the refusal can be
// traced to that rule.
TEST(TransferPayload, RefusesMalformedBlocks) {
    auto with_type_length_256 = [] {
        BlockBuilder b;
        // The five bytes of the prefix and 251 letters make 256, one more than the longest type
        // accepted, and the announced length agrees with them.
        b.u32(1).u32(1).u32(256).u32(0).text("text/").text(std::string(251, 'a'));
        return b.bytes;
    };
    // Eleven bytes are one short of the leading bytes plus the item count. Counts must match
    // exactly in both directions: two announced items with one present are refused, and so is a
    // spare byte after a complete block. The case with overlong data announces 5 bytes and
    // supplies 4.
    const std::pair<const char*, Bytes> cases[] = {
        {"eleven bytes", Bytes(golden.begin(), golden.begin() + 11)},
        {"version 2 magic", [] { auto b = golden; b[7] = 0x02; return b; }()},
        {"item count 0", BlockBuilder().u32(0).bytes},
        {"item count 257", [] {
             BlockBuilder b;
             b.u32(257);
             // Each item is complete, so the count of 257 is the only thing wrong.
             for (int i = 0; i < 257; ++i) b.u32(1).representation("text/plain", "");
             return b.bytes;
         }()},
        {"representation count 0", BlockBuilder().u32(1).u32(0).bytes},
        {"representation count 33", [] {
             BlockBuilder b;
             b.u32(1).u32(33);
             // Numbered types keep the rule against the same type twice in an item from refusing
             // the block first.
             for (int i = 0; i < 33; ++i) b.representation("text/t" + std::to_string(i), "");
             return b.bytes;
         }()},
        {"second item with 0 representations", BlockBuilder().u32(2).u32(1).representation("text/plain", "a").u32(0).bytes},
        {"type length 256", with_type_length_256()},
        {"charset parameter", BlockBuilder().u32(1).u32(1).representation("text/plain;charset=utf-8", "").bytes},
        {"no slash", BlockBuilder().u32(1).u32(1).representation("text", "").bytes},
        {"nothing before slash", BlockBuilder().u32(1).u32(1).representation("/plain", "").bytes},
        {"nothing after slash", BlockBuilder().u32(1).u32(1).representation("text/", "").bytes},
        {"two slashes", BlockBuilder().u32(1).u32(1).representation("text/plain/x", "").bytes},
        {"transfer type inside", BlockBuilder().u32(1).u32(1).representation("application/vnd.kuv.transfer", "").bytes},
        {"same type twice in an item",
         BlockBuilder().u32(1).u32(2).representation("text/plain", "a").representation("text/plain", "b").bytes},
        {"data longer than the block", BlockBuilder().u32(1).u32(1).u32(10).u32(5).text("text/plain").text("abcd").bytes},
        {"lengths cut short", BlockBuilder().u32(1).u32(1).u32(10).bytes},
        {"item count without items", BlockBuilder().u32(2).u32(1).representation("text/plain", "a").bytes},
        {"one spare byte", [] { auto b = golden; b.push_back(0); return b; }()},
    };
    for (const auto& [name, block] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(kuv::TransferPayload::decode(block));
    }
}

// The counts and lengths at the front announce everything that follows, so no shorter prefix can
// pass as a complete block.
TEST(TransferPayload, RefusesEveryTruncationOfAValidBlock) {
    // Two items, the first with two representations, so the cuts fall inside every kind of field.
    // The block is 12 + 45 + 61 = 118 bytes, and lengths 0 to 117 are tried.
    auto block = *kuv::TransferPayload{{kuv::TransferItem{{rep("text/plain", "abc"), rep("text/html", "<b>")}},
                                        kuv::TransferItem{{rep("image/png", std::string(40, '\x89'))}}}}
                      .encode();
    for (std::size_t length = 0; length < block.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(kuv::TransferPayload::decode(std::span(block).first(length)));
    }
}

TEST(TransferPayload, LimitsOfTheBlockSize) {
    const std::size_t limit = kuv::transfer_max_block;
    // Header 12, item count 4, two lengths 8 and the type: the data that fills the block exactly.
    const std::string type = "application/octet-stream";
    // The 12 are the eight leading bytes and the item count; the 4 after them is the
    // representation count of the one item. With the 24 bytes of the type, the overhead is 48
    // bytes, and this sum has to follow any change to the layout.
    const std::size_t fitting = limit - 12 - 4 - 8 - type.size();
    // One byte longer than fits, so the same buffer serves both payloads: the first views all but
    // the last byte, the second views everything.
    auto buffer = std::make_shared<const Bytes>(fitting + 1, 0x5A);

    kuv::TransferPayload exact = one_item({{type, kuv::SharedBytes(buffer, std::span(*buffer).first(fitting))}});
    auto block = exact.encode();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->size(), limit);
    EXPECT_EQ(kuv::TransferPayload::decode(*block), exact);

    kuv::TransferPayload over = one_item({{type, kuv::SharedBytes(buffer, std::span(*buffer))}});
    EXPECT_FALSE(over.encode());
    block->push_back(0);
    EXPECT_FALSE(kuv::TransferPayload::decode(*block));
}

// The counterpart of the malformed blocks: encode must refuse what decode would refuse, or it
// could write blocks that nobody can read back.
TEST(TransferPayload, RefusesPayloadsThatBreakTheLayout) {
    auto items_of = [](std::size_t count) {
        kuv::TransferPayload payload;
        for (std::size_t i = 0; i < count; ++i) payload.items.push_back({{rep("text/plain", "x")}});
        return payload;
    };
    auto representations_of = [](std::size_t count) {
        kuv::TransferItem item;
        // Distinct types again, so that 33 representations fail by their number and not as
        // duplicates.
        for (std::size_t i = 0; i < count; ++i) item.representations.push_back(rep("text/t" + std::to_string(i), ""));
        return kuv::TransferPayload{{item}};
    };
    const std::pair<const char*, kuv::TransferPayload> cases[] = {
        {"no items", items_of(0)},
        {"257 items", items_of(257)},
        {"an item without representations", kuv::TransferPayload{{kuv::TransferItem{}}}},
        {"33 representations", representations_of(33)},
        {"charset parameter", one_item({rep("text/plain; charset=utf-8", "")})},
        {"no slash", one_item({rep("text", "")})},
        {"nothing before slash", one_item({rep("/plain", "")})},
        {"nothing after slash", one_item({rep("text/", "")})},
        {"two slashes", one_item({rep("a/b/c", "")})},
        {"transfer type inside", one_item({rep("application/vnd.kuv.transfer", "")})},
        {"same type twice", one_item({rep("text/plain", "a"), rep("text/plain", "b")})},
        {"second item broken", kuv::TransferPayload{{kuv::TransferItem{{rep("text/plain", "a")}},
                                                    kuv::TransferItem{{rep("text/ plain", "b")}}}}},
    };
    for (const auto& [name, payload] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(payload.encode());
    }
    // The largest counts that are allowed, 256 items and 32 representations in one of them,
    // showing that 257 and 33 above are the first values refused.
    auto widest = items_of(256);
    widest.items[0] = representations_of(32).items[0];
    auto block = widest.encode();
    ASSERT_TRUE(block);
    EXPECT_EQ(kuv::TransferPayload::decode(*block), widest);
}

// A type may not repeat within one item but may occur in several. union_types then lists it once,
// at its first appearance, while both items keep their own data.
TEST(TransferPayload, SameTypeInTwoItemsIsListedOnce) {
    kuv::TransferPayload payload{{kuv::TransferItem{{rep("text/plain", "a"), rep("text/html", "<i>a</i>")}},
                                  kuv::TransferItem{{rep("text/uri-list", "x"), rep("text/plain", "b")}}}};
    auto block = payload.encode();
    ASSERT_TRUE(block);
    EXPECT_EQ(kuv::TransferPayload::decode(*block), payload);
    EXPECT_EQ(payload.union_types(), (std::vector<std::string>{"text/plain", "text/html", "text/uri-list"}));
}

TEST(MimeType, FollowsTheTypeRule) {
    // The longest valid type has 255 bytes, 5 plus 250 letters. The transfer type is well formed
    // by this rule, although a payload may not contain it. The case with an embedded zero passes
    // its length of 10, as the literal would otherwise end at the zero and leave the valid
    // text/pl.
    const std::pair<std::string, bool> cases[] = {
        {"text/plain", true},
        {"application/vnd.kuv.transfer", true},
        {"a/b", true},
        {"x-A1!#$&+-.^_/Z9!#$&+-.^_", true},
        {"text/" + std::string(250, 'a'), true},
        {"text/" + std::string(251, 'a'), false},
        {"", false},
        {"/", false},
        {"text/plain; charset=utf-8", false},
        {"text/*", false},
        {"text /plain", false},
        {"text/pl\xC3\xA4in", false},
        {std::string("text/pl\0in", 10), false},
        {"text/plain\n", false},
    };
    for (const auto& [type, valid] : cases) {
        SCOPED_TRACE(type);
        EXPECT_EQ(kuv::is_valid_mime_type(type), valid);
    }
}

// Stays within the layout's limits, so encode must succeed and callers may read its result
// directly. Data can be empty and can hold any byte value, zero included.
kuv::TransferPayload random_payload(std::mt19937& random) {
    static const char* const types[] = {"text/plain", "text/html", "image/png", "application/json", "text/uri-list"};
    // The upper bound of rep_count must not exceed the number of types above.
    std::uniform_int_distribution<int> item_count(1, 4), rep_count(1, 5), data_length(0, 40), byte(0, 255);
    kuv::TransferPayload payload;
    for (int i = item_count(random); i > 0; --i) {
        kuv::TransferItem item;
        const int count = rep_count(random);
        for (int r = 0; r < count; ++r) {
            std::string data(static_cast<std::size_t>(data_length(random)), '\0');
            for (auto& c : data) c = static_cast<char>(byte(random));
            // Taking types from the front by index keeps them distinct within an item, as the
            // layout demands.
            item.representations.push_back(rep(types[r], data));
        }
        payload.items.push_back(std::move(item));
    }
    return payload;
}

TEST(TransferPayload, RandomPayloadsRoundTrip) {
    std::mt19937 random(20240307);
    for (int round = 0; round < 500; ++round) {
        auto payload = random_payload(random);
        auto block = payload.encode();
        ASSERT_TRUE(block);
        EXPECT_EQ(kuv::TransferPayload::decode(*block), payload);
    }
}

// The layout has one encoding per payload, so whatever a mutated block
// decodes to must encode back to exactly that block.
TEST(TransferPayload, MutatedBlocksDecodeToNothingOrToTheirOwnEncoding) {
    std::mt19937 random(7112);
    // The kinds are overwriting a byte, flipping one bit, erasing a byte and inserting one.
    // Several edits in a row may also cancel out or leave the block as it was.
    std::uniform_int_distribution<int> byte(0, 255), edits(1, 4), kind(0, 3);
    int accepted = 0;
    for (int round = 0; round < 4000; ++round) {
        auto block = *random_payload(random).encode();
        for (int e = edits(random); e > 0; --e) {
            // Built anew for each edit, because erasing and inserting change the size. The block
            // must not be empty here, or the upper bound would wrap around.
            std::uniform_int_distribution<std::size_t> at(0, block.size() - 1);
            switch (kind(random)) {
            case 0: block[at(random)] = static_cast<std::uint8_t>(byte(random)); break;
            case 1: block[at(random)] ^= static_cast<std::uint8_t>(1U << (byte(random) % 8)); break;
            case 2: block.erase(block.begin() + static_cast<std::ptrdiff_t>(at(random))); break;
            default: block.insert(block.begin() + static_cast<std::ptrdiff_t>(at(random)), static_cast<std::uint8_t>(byte(random)));
            }
            if (block.empty()) block.push_back(0);
        }
        auto decoded = kuv::TransferPayload::decode(block);
        if (!decoded) continue;
        ++accepted;
        // Also fails if encode refuses what decode has just accepted, since an empty result does
        // not equal a block.
        EXPECT_EQ(decoded->encode(), block);
    }
    // Flips inside data bytes keep a block valid, so some must survive.
    EXPECT_GT(accepted, 0);
}

} // namespace
