/*
 * Checks the SHA-256 and MD5 code against fixed published digests, against GLib's GChecksum, and
 * against itself. The comparisons with itself feed the same bytes in different pieces, and run the
 * portable and the SHA-extension compression side by side. Random input comes from generators with
 * fixed seeds, so a length or split that fails will fail again on the next run.
 */
#include <kuv/part-http/hex.hpp>
#include <kuv/part-http/md5.hpp>
#include <kuv/part-http/sha256.hpp>

#include "digest/sha256_paths.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using kuv::http::Md5;
using kuv::http::Sha256;
using kuv::http::to_hex;

// The string belongs to the checksum, so it is copied into `text` before the checksum is freed.
std::string glib_digest(GChecksumType type, const std::vector<std::uint8_t>& bytes) {
    GChecksum* checksum = g_checksum_new(type);
    g_checksum_update(checksum, bytes.data(), static_cast<gssize>(bytes.size()));
    std::string text = g_checksum_get_string(checksum);
    g_checksum_free(checksum);
    return text;
}

// Lengths around every boundary that padding cares about: 55/56 bytes of tail
// and whole blocks, over several blocks.
std::vector<std::size_t> boundary_lengths() {
    std::vector<std::size_t> lengths;
    for (std::size_t blocks = 0; blocks < 5; ++blocks) {
        // Padding adds one marker byte and an eight-byte length: a tail of 55 gives 55 + 1 + 8 =
        // 64 and just fills its block, while 56 spills into another one.
        for (std::size_t tail : {0, 1, 54, 55, 56, 57, 62, 63}) lengths.push_back(blocks * 64 + tail);
    }
    std::mt19937_64 random(99);
    for (int i = 0; i < 200; ++i) lengths.push_back(random() % 2048);
    return lengths;
}

std::vector<std::uint8_t> random_bytes(std::size_t length, std::mt19937_64& random) {
    std::vector<std::uint8_t> bytes(length);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

TEST(Digest, PublishedVectors) {
    EXPECT_EQ(to_hex(Sha256::digest("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(to_hex(Sha256::digest("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(to_hex(Sha256::digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(to_hex(Md5::digest("")), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(to_hex(Md5::digest("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(to_hex(Md5::digest("12345678901234567890123456789012345678901234567890123456789012345678901234567890")),
              "57edf4a22be3c955ac49da2e2107b67a");
}

TEST(Digest, MatchesGChecksumAroundBlockBoundaries) {
    std::mt19937_64 random(1);
    for (const auto length : boundary_lengths()) {
        SCOPED_TRACE(length);
        const auto bytes = random_bytes(length, random);
        EXPECT_EQ(to_hex(Sha256::digest(bytes)), glib_digest(G_CHECKSUM_SHA256, bytes));
        EXPECT_EQ(to_hex(Md5::digest(bytes)), glib_digest(G_CHECKSUM_MD5, bytes));
    }
}

TEST(Digest, AnySplitGivesTheSameDigest) {
    std::mt19937_64 random(2);
    for (const auto length : {0u, 63u, 64u, 65u, 200u, 1000u}) {
        SCOPED_TRACE(length);
        const auto bytes = random_bytes(length, random);
        const std::span<const std::uint8_t> all(bytes);
        Sha256 sha;
        Md5 md5;
        for (std::size_t at = 0; at < length;) {
            // Pieces of 0 to 79 bytes can stop short of a 64-byte block or run across its end. An
            // empty piece leaves `at` where it was and the loop draws again. For length 0 the loop
            // is skipped, so finalize runs without any update.
            const auto piece = std::min<std::size_t>(random() % 80, length - at);  // empty pieces included
            sha.update(all.subspan(at, piece));
            md5.update(all.subspan(at, piece));
            at += piece;
        }
        // finalize is called on an rvalue and uses the hasher up, so neither one is touched again.
        EXPECT_EQ(std::move(sha).finalize(), Sha256::digest(all));
        EXPECT_EQ(std::move(md5).finalize(), Md5::digest(all));
    }
}

TEST(Digest, BothSha256PathsAgree) {
    // Running the SHA instructions on a processor that lacks them would crash the whole test
    // program.
    if (!kuv::http::detail::has_sha_extensions()) GTEST_SKIP() << "processor without SHA extensions";
    std::mt19937_64 random(3);
    for (const std::size_t blocks : {0u, 1u, 2u, 7u}) {
        SCOPED_TRACE(blocks);
        // One byte of offset: the blocks need no alignment.
        const auto bytes = random_bytes(blocks * 64 + 1, random);
        // Compression changes the state in place, so each path gets its own copy of the same
        // start.
        auto portable = kuv::http::detail::Sha256Traits::initial_state;
        auto shani = portable;
        kuv::http::detail::sha256_compress_portable(portable, bytes.data() + 1, blocks);
        kuv::http::detail::sha256_compress_shani(shani, bytes.data() + 1, blocks);
        EXPECT_EQ(portable, shani);
        // Agreement alone would not show this: both paths could change the state in the same wrong
        // way.
        if (blocks == 0) {
            EXPECT_EQ(portable, kuv::http::detail::Sha256Traits::initial_state);
        }
    }
}

TEST(Digest, HexIsLowerCaseWithLeadingZeros) {
    const std::uint8_t bytes[] = {0x00, 0x0f, 0xab, 0xf0};
    EXPECT_EQ(to_hex(bytes), "000fabf0");
}

}  // namespace
