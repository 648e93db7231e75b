// The operations over a library that failed to load, the checks that come
// before libsecret, and the mapping of libsecret's errors.
#include <kuv/part-keychain/keychain.hpp>

#include "secret_calls.hpp"
#include "secret_library.hpp"

#include <kuv/testing/hiding_loader.hpp>

#include <gtest/gtest.h>

namespace kuv::keychain {
namespace {

using Kind = KeychainError::Kind;

// Success becomes Failed, so the comparisons below, which expect other kinds, also fail when an
// operation unexpectedly succeeds.
Kind kind_of(const std::expected<void, KeychainError>& result) { return result ? Kind::Failed : result.error().kind; }

TEST(KeychainWithoutLibsecret, EveryOperationIsUnavailableAfterItsOwnChecks) {
    EXPECT_FALSE(detail::load_secret_library(testing::hiding({"libsecret-1.so.0"}, {})).has_value());
    auto secret = Secret::from_text("pw");
    // The null pointer takes the place of a library that did not load. A valid account and secret
    // get as far as that check and give Unavailable.
    EXPECT_EQ(kind_of(detail::store(nullptr, "account", secret, 0)), Kind::Unavailable);
    EXPECT_EQ(kind_of(detail::clear(nullptr, "account")), Kind::Unavailable);
    // The library is still null, yet the account error is reported, so the argument checks must
    // run first. The same holds for the secret one byte over the limit.
    EXPECT_EQ(kind_of(detail::store(nullptr, "", secret, 0)), Kind::InvalidAccount);
    std::vector<std::uint8_t> too_large(max_secret_bytes + 1);
    EXPECT_EQ(kind_of(detail::store(nullptr, "account", Secret(too_large), 0)), Kind::SecretTooLarge);
    EXPECT_EQ(kind_of(detail::clear(nullptr, "a\nb")), Kind::InvalidAccount);
}

TEST(SecretLibrary, EveryLibraryAndFunctionIsRequired) {
    // The real libraries must load completely first, otherwise the refusals below would prove
    // nothing about the hidden name.
    ASSERT_TRUE(detail::load_secret_library(LibraryLoader::dynamic()).has_value())
        << "libsecret-1.so.0 is needed for this test";
    // One library is hidden at a time, then one function at a time, so each failure is due to that
    // name alone.
    for (const char* file : {"libsecret-1.so.0", "libglib-2.0.so.0", "libgobject-2.0.so.0", "libgio-2.0.so.0"}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(detail::load_secret_library(testing::hiding({file}, {})).has_value());
    }
    for (const char* symbol : {"secret_password_storev_sync", "g_dbus_error_quark", "g_str_equal",
                               "secret_service_get_sync", "g_object_unref"}) {
        SCOPED_TRACE(symbol);
        EXPECT_FALSE(detail::load_secret_library(testing::hiding({}, {symbol})).has_value());
    }
}

TEST(KeychainChecks, ComeBeforeLibsecret) {
    EXPECT_EQ(kind_of(Keychain::store("account", Secret::from_text("pw"), 2)), Kind::Unavailable);
    // One byte over the longest valid account of 128 bytes.
    EXPECT_EQ(kind_of(Keychain::store(std::string(129, 'a'), Secret::from_text("pw"), 0)), Kind::InvalidAccount);
}

TEST(KeychainLookup, RefusalsCompleteAtOnceWithoutAThread) {
    struct Case {
        std::string account;
        std::string reason;
        Kind kind;
    };
    // The last reason is U+2003, an em space, so blank means more than ASCII spaces.
    const Case cases[] = {{"", "why", Kind::InvalidAccount}, {"ok", "   ", Kind::EmptyReason},
                          {"ok", "", Kind::EmptyReason}, {"ok", "\xE2\x80\x83", Kind::EmptyReason}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        auto lookup = Keychain::lookup_async(c.account, c.reason);
        // The default waker is enough because the refusal must be ready at the first poll. The
        // result is handed out once, and the next poll reports Closed.
        auto polled = lookup.poll(async::Waker());
        auto* result = std::get_if<KeychainResult>(&polled);
        ASSERT_NE(result, nullptr);
        ASSERT_FALSE(result->has_value());
        EXPECT_EQ(result->error().kind, c.kind);
        EXPECT_TRUE(std::holds_alternative<async::Closed>(lookup.poll(async::Waker())));
    }
}

TEST(MapSecretError, ByDomainAndCode) {
    const auto* library = detail::secret_library();
    ASSERT_NE(library, nullptr) << "libsecret-1.so.0 is needed for this test";
    auto error_of = [&](GQuark domain, int code, const char* message) {
        return detail::map_secret_error(*library, g_error_new_literal(domain, code, message));
    };
    // Error domains are numbers assigned at run time, so they are asked for through the loaded
    // library.
    GQuark secret = library->error_get_quark();
    EXPECT_EQ(error_of(secret, SECRET_ERROR_IS_LOCKED, "x"), (KeychainError{Kind::Locked, {}}));
    EXPECT_EQ(error_of(secret, SECRET_ERROR_NO_SUCH_OBJECT, "x"), (KeychainError{Kind::NotFound, {}}));
    // The message is kept for the general Failed kind, while the specific kinds above carry none.
    EXPECT_EQ(error_of(secret, SECRET_ERROR_PROTOCOL, "odd"), (KeychainError{Kind::Failed, "odd"}));
    EXPECT_EQ(error_of(library->dbus_error_quark(), G_DBUS_ERROR_SERVICE_UNKNOWN, "x"),
              (KeychainError{Kind::ServiceUnavailable, {}}));
    // An unknown domain maps to Failed whatever its code. The invalid byte 0xFF in the message
    // becomes U+FFFD, the three bytes EF BF BD.
    EXPECT_EQ(error_of(g_quark_from_static_string("other"), 1, "bad \xFF byte"),
              (KeychainError{Kind::Failed, "bad \xEF\xBF\xBD byte"}));
    EXPECT_EQ(detail::map_secret_error(*library, nullptr), (KeychainError{Kind::Failed, "libsecret failed without an error"}));
}

}  // namespace
}  // namespace kuv::keychain
