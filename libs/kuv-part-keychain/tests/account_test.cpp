#include <kuv/part-keychain/keychain.hpp>

#include "account.hpp"

#include <kuv/part-http/hex.hpp>
#include <kuv/part-http/sha256.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>

namespace kuv::keychain {
namespace {

TEST(KeychainAccount, IsTheDigestOfUrlNulAndUser) {
    auto account = keychain_account("u", "n");
    EXPECT_EQ(account, "planner-" + http::to_hex(http::Sha256::digest(std::string_view("u\0n", 3))));
    EXPECT_EQ(account.size(), 72u);
    EXPECT_NE(keychain_account("u", "m"), account);
    EXPECT_NE(keychain_account("u\0", "n"), keychain_account("u", "\0n"));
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
