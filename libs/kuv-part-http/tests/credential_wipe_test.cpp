// Credentials are wiped before their memory is given back. This executable
// replaces the global allocation functions, so it stands apart from the other
// tests: every block freed through operator delete is searched for the
// password and its encoded forms while a test watches.
//
// What it can see: heap blocks freed while watching. What it cannot: copies
// that outlive the test, stack memory, and memory libcurl or the C library
// free on their own.
#include <kuv/base/base64.hpp>
#include <kuv/part-http/auth.hpp>
#include <kuv/part-http/client.hpp>

#include "exchange_support.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>

#include <malloc.h>

namespace {

struct Watch {
    std::atomic<bool> on{false};
    std::array<std::string_view, 4> needles;
    std::atomic<int> hits{0};
};

Watch& watch() {
    static Watch instance;
    return instance;
}

void inspect(void* block) noexcept {
    auto& state = watch();
    if (block == nullptr || !state.on.load()) return;
    const std::size_t size = malloc_usable_size(block);
    for (const auto needle : state.needles)
        if (!needle.empty() && memmem(block, size, needle.data(), needle.size()) != nullptr) ++state.hits;
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
    inspect(block);
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    inspect(block);
    std::free(block);
}

namespace {

using namespace kuv::http;
using namespace kuv::http::testing;
using kuv::Secret;

// Counts the freed blocks that held a needle between its construction and `stop`.
class FreedBlocks {
public:
    explicit FreedBlocks(std::array<std::string_view, 4> needles) {
        watch().needles = needles;
        watch().hits = 0;
        watch().on = true;
    }
    ~FreedBlocks() { watch().on = false; }
    int stop() {
        watch().on = false;
        return watch().hits.load();
    }
};

// App passwords travel as secrets all the way; plain text is not taken.
static_assert(std::is_same_v<decltype(credential::UserPassword::password), Secret>);
static_assert(std::is_same_v<decltype(reply::UserPassword::password), Secret>);
static_assert(std::is_same_v<decltype(ClientIdentity::password), Secret>);
static_assert(std::is_invocable_v<decltype(&Request::basic_auth), Request&&, std::string_view, const Secret&>);
static_assert(!std::is_invocable_v<decltype(&Request::basic_auth), Request&&, std::string_view, std::string_view>);
static_assert(!std::is_invocable_v<decltype(&basic_credentials), std::string_view, std::string_view>);

struct Login {
    std::string_view name;
    std::string_view user;
    std::string_view password;
    std::string_view basic_value;  // the Base64 form of user, ":" and password
};

// Long enough to live on the heap, and short enough to live inside the string
// object; the short one holds characters no hex or Base64 text has.
constexpr Login logins[] = {
    {"OnTheHeap", "anna", "correct-horse-battery-staple-42", "YW5uYTpjb3JyZWN0LWhvcnNlLWJhdHRlcnktc3RhcGxlLTQy"},
    {"InsideTheString", "q", "Q#~%", "cTpRI34l"},
};

void PrintTo(const Login& login, std::ostream* out) { *out << login.name; }

class CredentialWipeTest : public ::testing::TestWithParam<Login> {
protected:
    std::shared_ptr<const Client> client(std::shared_ptr<HandTransport> transport, Credential answer = {}) {
        return Client::builder()
            .cookies(cookie_choice::Disabled{})
            .transport(std::move(transport))
            .credentials_provider([answer](ChallengeQuery, DecisionResponder respond) { respond(answer); })
            .build();
    }
};

TEST_P(CredentialWipeTest, BasicCredentialsOfARequestLeaveNothingBehind) {
    const auto& login = GetParam();
    ASSERT_EQ(kuv::base64::encode(std::string(login.user) + ":" + std::string(login.password)), login.basic_value);
    FreedBlocks freed({login.password, login.basic_value});
    {
        auto transport = std::make_shared<HandTransport>();
        auto future = client(transport)->send(
            Request("https://dav.example/a").basic_auth(login.user, Secret::from_text(login.password)));
        const bool sent = has_header(transport->last().request.headers, "authorization");
        transport->last().head(200);
        auto response = ready(future);
        EXPECT_TRUE(sent && response && response->status == 200);
    }
    EXPECT_EQ(freed.stop(), 0);
}

TEST_P(CredentialWipeTest, AnsweredChallengesLeaveNothingBehind) {
    const auto& login = GetParam();
    // Computed before watching: HA1 stands in for the password at realm "r".
    const auto ha1 = digest_hex("MD5", std::string(login.user) + ":r:" + std::string(login.password));
    ASSERT_TRUE(ha1.has_value());
    FreedBlocks freed({login.password, login.basic_value, *ha1});
    for (const char* challenge : {R"(Basic realm="r")", R"(Digest realm="r", nonce="n", qop="auth")"}) {
        auto transport = std::make_shared<HandTransport>();
        auto answering = client(transport, credential::UserPassword{std::string(login.user),
                                                                    Secret::from_text(login.password)});
        auto future = answering->send(Request("https://dav.example/a"));
        transport->last().head(401, {{"WWW-Authenticate", challenge}});
        const bool retried = transport->transfers.size() == 2;
        transport->last().head(200);  // the credential is kept in the client's store
        auto response = ready(future);
        EXPECT_TRUE(retried && response && response->status == 200);
    }
    EXPECT_EQ(freed.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Logins, CredentialWipeTest, ::testing::ValuesIn(logins),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CredentialWipe, TheWatchSeesUnwipedText) {
    // The check itself: a plain string with the text is seen when freed.
    FreedBlocks freed({"correct-horse-battery-staple-42"});
    {
        std::string plain("correct-horse-battery-staple-42");
        asm volatile("" : : "g"(plain.data()) : "memory");  // keeps the allocation
    }
    EXPECT_EQ(freed.stop(), 1);
}

}  // namespace
