/*
 * Checks the values around an HTTP exchange without sending anything: how requests are built, how
 * response headers are read, and how errors are numbered and worded. Validators link the two
 * directions. They are taken from a response together with the previously stored pair, and a later
 * GET or HEAD turns them into conditional headers. Both steps drop unusable values, so a blank or
 * malformed header is never stored or sent in these cases.
 */
#include <kuv/part-http/error.hpp>
#include <kuv/part-http/request.hpp>
#include <kuv/part-http/response.hpp>
#include <kuv/part-http/validators.hpp>

#include <gtest/gtest.h>

namespace {

using kuv::http::Error;
using kuv::http::Headers;
using kuv::http::Method;
using kuv::http::Request;
using kuv::http::Response;
using kuv::http::Validators;
namespace error = kuv::http::error;

Response response(std::uint16_t status, Headers headers) {
    Response made;
    made.status = status;
    made.headers = std::move(headers);
    return made;
}

// The number is checked as well as the names, so a reordering that moves Report away from 14 fails
// even if every name still matches.
TEST(Method, NamesFollowTheFixedNumbering) {
    EXPECT_EQ(kuv::http::method_name(Method::Get), "GET");
    EXPECT_EQ(kuv::http::method_name(Method::Head), "HEAD");
    EXPECT_EQ(kuv::http::method_name(Method::Propfind), "PROPFIND");
    EXPECT_EQ(kuv::http::method_name(Method::Report), "REPORT");
    EXPECT_EQ(static_cast<int>(Method::Report), 14);
}

// Builders add and never replace here: the repeated X-One stays twice, and basic followed by
// bearer leaves two Authorization entries in call order. An empty password still keeps the colon
// in the encoded text.
TEST(Request, BuildersAppendHeaders) {
    const auto request = Request("https://example.org/", Method::Put)
                             .header("X-One", "1")
                             .header("X-One", "2")
                             .basic_auth("user", "")
                             .bearer_auth("token");
    const Headers expected = {{"X-One", "1"},
                              {"X-One", "2"},
                              {"Authorization", "Basic dXNlcjo="},  // "user:"
                              {"Authorization", "Bearer token"}};
    EXPECT_EQ(request.headers, expected);
}

// The buffer address is taken before the move and compared afterwards, so a copy anywhere on the
// way into the shared body would show. The earlier file_body() is replaced, since a request holds
// one body at a time.
TEST(Request, BytesBodySharesTheVectorWithoutCopying) {
    kuv::http::Bytes bytes(1000, 7);
    const auto* data = bytes.data();
    const auto request = Request("https://example.org/").file_body("/x").bytes_body(std::move(bytes));
    const auto* shared = std::get_if<kuv::http::body::Shared>(&request.body);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->bytes->data(), data);
}

// Old validator headers are removed whatever their case, then the new ones are appended behind the
// remaining headers. The stored ETag loses its surrounding blanks on the way. PUT comes back
// unchanged, old validators included.
TEST(Request, ConditionalReplacesValidatorHeadersOnGetAndHeadOnly) {
    const Validators validators{"  \"v1\"  ", "Tue, 15 Nov 1994 12:45:26 GMT"};
    const Headers before = {{"if-none-match", "\"old\""}, {"Accept", "*/*"}, {"IF-MODIFIED-SINCE", "x"}};

    auto put = Request("u", Method::Put);
    put.headers = before;
    EXPECT_EQ(std::move(put).conditional(validators).headers, before);

    for (const auto method : {Method::Get, Method::Head}) {
        auto request = Request("u", method);
        request.headers = before;
        const Headers expected = {
            {"Accept", "*/*"}, {"If-None-Match", "\"v1\""}, {"If-Modified-Since", "Tue, 15 Nov 1994 12:45:26 GMT"}};
        EXPECT_EQ(std::move(request).conditional(validators).headers, expected);
    }

    // Removal does not depend on having a replacement. A blank ETag and a date containing a tab
    // are unusable, so the stale headers go and none are added.
    auto unusable = Request("u");
    unusable.headers = before;
    const Headers only_accept = {{"Accept", "*/*"}};
    EXPECT_EQ(std::move(unusable).conditional(Validators{"   ", "a\tb"}).headers, only_accept);
}

// The whole name must match: neither the shorter "ETa" nor the longer "Etag2" is taken for "etag".
// With two matches, the earlier entry wins.
TEST(Response, HeaderLookupIgnoresAsciiCaseAndTakesTheFirst) {
    const auto r = response(200, {{"etag", "\"a\""}, {"ETag", "\"b\""}, {"Etag2", "x"}});
    EXPECT_EQ(r.header("ETAG"), "\"a\"");
    EXPECT_EQ(r.header("ETa"), std::nullopt);
    EXPECT_EQ(r.header("missing"), std::nullopt);
}

// A 200 replaces the stored pair completely, even with nothing. A 304 merges field by field, so a
// missing or unusable value leaves the old one in place. The 500 case changes nothing, even though
// it carries a valid ETag.
TEST(Validators, FromResponseFollowsTheStatus) {
    const Validators previous{"\"old\"", "Mon, 01 Jan 2024 00:00:00 GMT"};
    // One byte over the longest accepted value; the last check of this test shows that 8192 bytes
    // still pass.
    const std::string too_long(8193, 'a');
    struct Case {
        const char* name;
        Response response;
        Validators expected;
    };
    const Case cases[] = {
        {"200 takes exactly the new values", response(200, {{"ETag", "  \"new\"  "}}), {"\"new\"", std::nullopt}},
        {"200 without headers clears", response(200, {}), {std::nullopt, std::nullopt}},
        {"500 keeps the previous", response(500, {{"ETag", "\"new\""}}), previous},
        {"304 keeps what it does not replace", response(304, {{"Last-Modified", "Tue, 02 Jan 2024 00:00:00 GMT"}}),
         {"\"old\"", "Tue, 02 Jan 2024 00:00:00 GMT"}},
        {"304 keeps the previous over unusable values", response(304, {{"ETag", too_long}, {"Last-Modified", "a\x7f"}}),
         previous},
        {"empty and blank values are unusable", response(200, {{"ETag", ""}, {"Last-Modified", " \t "}}),
         {std::nullopt, std::nullopt}},
        {"high bytes are allowed", response(200, {{"ETag", "\"\xc3\xa9\""}}), {"\"\xc3\xa9\"", std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Validators::from_response(previous, c.response), c.expected);
    }
    EXPECT_EQ(Validators::from_response(previous, response(200, {{"ETag", std::string(8192, 'a')}})).etag,
              std::string(8192, 'a'));
}

// One usable value is enough to make the answer false. An ETag with a tab counts as absent, which
// matches what conditional() would send.
TEST(Validators, CheckIsTrueWhenNothingUsableIsStored) {
    EXPECT_TRUE(Validators::check({}));
    EXPECT_TRUE(Validators::check({"a\tb", std::nullopt}));
    EXPECT_FALSE(Validators::check({std::nullopt, "Mon, 01 Jan 2024 00:00:00 GMT"}));
    EXPECT_FALSE(Validators::check({"\"x\"", std::nullopt}));
}

TEST(Error, DisplayAndDebugTexts) {
    // The second column pins the tag of each alternative from 0 to 11, so inserting or reordering
    // alternatives fails here. The display text shows a payload bare, while the debug text names
    // the alternative and quotes strings.
    const std::tuple<Error, std::size_t, std::string, std::string> cases[] = {
        {error::BadUrl{"x y"}, 0, "bad url: x y", "BadUrl(\"x y\")"},
        {error::Timeout{}, 1, "request timed out", "Timeout"},
        {error::Dns{}, 2, "host name resolution failed", "Dns"},
        {error::Connect{}, 3, "connection failed", "Connect"},
        {error::NetworkRestricted{kuv::http::NetworkRestriction::Constrained}, 4, "network restricted (Constrained)",
         "NetworkRestricted(Constrained)"},
        {error::Tls{"bad cert"}, 5, "TLS failure: bad cert", "Tls(\"bad cert\")"},
        {error::Io{"disk gone"}, 6, "disk gone", "Io(\"disk gone\")"},
        {error::Cancelled{}, 7, "request cancelled", "Cancelled"},
        {error::Unsupported{}, 8, "not supported on this platform", "Unsupported"},
        {error::TooManyRedirects{}, 9, "too many redirects", "TooManyRedirects"},
        {error::Status{404}, 10, "unexpected status 404", "Status(404)"},
        {error::BodyTooLarge{8388608}, 11, "response exceeds 8388608 bytes", "BodyTooLarge { limit: 8388608 }"},
    };
    // Inside the loop, error is the value from the table and hides the namespace alias of the same
    // name.
    for (const auto& [error, tag, display, debug] : cases) {
        SCOPED_TRACE(display);
        EXPECT_EQ(error.tag(), tag);
        EXPECT_EQ(error.to_string(), display);
        EXPECT_EQ(fmt::format("{}", error), display);
        EXPECT_EQ(error.debug_string(), debug);
    }
}

}  // namespace
