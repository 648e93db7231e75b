#include <kuv/part-keychain/keychain.hpp>

#include "account.hpp"

#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>

namespace kuv::keychain {
namespace {

using namespace std::string_literals;

TEST(KeychainAccount, IsTheDigestOfUrlNulAndUser) {
    // Expected digests computed outside the project: printf 'u\0n' | sha256sum.
    auto account = keychain_account("u", "n");
    EXPECT_EQ(account, "planner-a79642db566822f867e5c145267c0151aab7e61abcecd2a2c3c19f7c6b274047");
    EXPECT_EQ(keychain_account("https://dav.example.org/me/", "anna"),
              "planner-4f9ce2b9b398d6f79880e5e1e362871faf891fc72a01977c9cdfac1e97336d3e");
    EXPECT_NE(keychain_account("u", "m"), account);
    // Every byte of both texts is hashed, a NUL inside one as well:
    // printf 'u\0x\0n' | sha256sum.
    EXPECT_EQ(keychain_account("u\0x"s, "n"), "planner-7ea48b9748d60e908c73108322cfe4e1f343c0712dc13b27d97e015b4d8add38");
    // The texts are joined by one NUL, so a NUL moved across the join names
    // the same entry (printf 'u\0\0n' | sha256sum).
    EXPECT_EQ(keychain_account("u\0"s, "n"), "planner-3b7e809dc249a477c9e2abb0dc57670f676375b04da4b2df31a329a14cdbb9da");
    EXPECT_EQ(keychain_account("u", "\0n"s), keychain_account("u\0"s, "n"));
    EXPECT_TRUE(detail::is_valid_account(account));
}

TEST(KeychainAccount, NameRule) {
    std::string three_byte_chars;
    for (int i = 0; i < 43; ++i) three_byte_chars += "\xE2\x82\xAC";  // 129 bytes
    struct Case {
        std::string account;
        bool valid;
    };
    const Case cases[] = {
        {std::string(128, 'a'), true}, {std::string(129, 'a'), false}, {"", false},
        {"a\tb", false},               {"a\nb", false},                {"a\x7F", false},
        {"a\xC2\x85", false},          {three_byte_chars, false},      {"caf\xC3\xA9", true},
        {"a\xFF", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        EXPECT_EQ(detail::is_valid_account(c.account), c.valid);
    }
}

TEST(KeychainApplication, ReadsKuvAppIdEachTime) {
    {
        testing::ScopedEnv env{{"KUV_APP_ID", "Org.Example.App/x"}};
        EXPECT_EQ(keychain_application(), "Org.Example.App/x");
    }
    testing::ScopedEnv env{{"KUV_APP_ID", ""}};
    EXPECT_EQ(keychain_application(), "dev.tamberly.kuv.app");
}

}  // namespace
}  // namespace kuv::keychain
