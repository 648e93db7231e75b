/*
 * Pins down how addresses and names become URLs. An address is either brought to one canonical
 * form ending in a slash or refused with a code that tells a bad endpoint from an unsafe path.
 * File and collection names are escaped segment by segment into relative paths, which are then
 * joined to the endpoint. The joining relies on both halves: the endpoint brings the trailing
 * slash and the relative path has no leading one.
 */
#include <kuv/webdav/endpoint.hpp>

#include <gtest/gtest.h>

namespace kuv::webdav {
namespace {

// Gives the canonical text on success and the error code on failure, so one string comparison
// covers both outcomes. Loopback http is refused unless a test asks for it.
std::string endpoint_text(std::string_view address, LoopbackHttp loopback = LoopbackHttp::Refused) {
    auto endpoint = parse_endpoint_with(address, loopback);
    if (!endpoint) return std::string(endpoint.error().code());
    return endpoint->serialize();
}

TEST(ParseEndpoint, CanonicalForms) {
    struct Case {
        const char* address;
        const char* text;
    };
    // Scheme and host are lowercased but the path keeps its case, and the default port 443 is
    // dropped. An escape that isn't needed is undone, so "%7E" becomes "~". A doubled slash is
    // kept inside the path and reduced to one at its start.
    const Case cases[] = {
        {"https://dav.example.org", "https://dav.example.org/"},
        {"https://dav.example.org/files", "https://dav.example.org/files/"},
        {"https://dav.example.org:443/files/", "https://dav.example.org/files/"},
        {"HTTPS://DAV.Example.org/Files/", "https://dav.example.org/Files/"},
        {"https://h/my files/", "https://h/my%20files/"},
        {"https://h/%7Euser/%7eother/~x/", "https://h/~user/~other/~x/"},
        {"https://h/a//b/", "https://h/a//b/"},
        {"https://h//a/", "https://h/a/"},
        {"  https://h/a  ", "https://h/a/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(endpoint_text(c.address), c.text);
    }
}

TEST(ParseEndpoint, Refusals) {
    struct Case {
        const char* address;
        const char* code;
    };
    // Scheme, credentials, query and fragment problems give `dav.invalid_endpoint`, even for an
    // empty "?" or "#". Problems within the path give `dav.unsafe_href`. Dot segments are caught
    // in escaped form too, and "%2F" is refused because it would hide a slash inside a name.
    const Case cases[] = {
        {"http://dav.example.org/", "dav.invalid_endpoint"},
        {"http://127.0.0.1/", "dav.invalid_endpoint"},
        {"http://[::1]/", "dav.invalid_endpoint"},
        {"ftp://h/", "dav.invalid_endpoint"},
        {"https://user@h/", "dav.invalid_endpoint"},
        {"https://user:pw@h/", "dav.invalid_endpoint"},
        {"https://h/?", "dav.invalid_endpoint"},
        {"https://h/#", "dav.invalid_endpoint"},
        {"not a url", "dav.invalid_endpoint"},
        {"https://h/a\\b", "dav.unsafe_href"},
        {"https://h/a\tb", "dav.unsafe_href"},
        {"https://h/a\nb", "dav.unsafe_href"},
        {"https://h/a/../b", "dav.unsafe_href"},
        {"https://h/a/%2e%2E/b", "dav.unsafe_href"},
        {"https://h/a%2Fb/", "dav.unsafe_href"},
        {"https://h/a%zz/", "dav.unsafe_href"},
        {"https://h/%ff/", "dav.unsafe_href"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(endpoint_text(c.address), c.code);
    }
}

TEST(ParseEndpoint, LoopbackHttpOnlyWhenAllowedAndOnlyForTheLoopbackTexts) {
    EXPECT_EQ(endpoint_text("http://127.0.0.1:8080/dav", LoopbackHttp::Allowed), "http://127.0.0.1:8080/dav/");
    EXPECT_EQ(endpoint_text("http://[::1]/", LoopbackHttp::Allowed), "http://[::1]/");
    // Another spelling of ::1 is accepted and written in its short form, while the name
    // "localhost" is refused over http.
    EXPECT_EQ(endpoint_text("http://[0:0::0:1]/", LoopbackHttp::Allowed), "http://[::1]/");
    EXPECT_EQ(endpoint_text("http://localhost/", LoopbackHttp::Allowed), "dav.invalid_endpoint");
    EXPECT_EQ(endpoint_text("http://127.0.0.2/", LoopbackHttp::Allowed), "dav.invalid_endpoint");
    EXPECT_EQ(endpoint_text("https://localhost/", LoopbackHttp::Allowed), "https://localhost/");
}

TEST(CheckReference, PassesBadEscapesThatNormalizeRefuses) {
    EXPECT_TRUE(check_reference("https://h/a%zz").has_value());
    EXPECT_FALSE(check_reference("https://h/./a").has_value());
    EXPECT_FALSE(check_reference("%2e%2e/a").has_value());
    EXPECT_FALSE(check_reference("a\x7F").has_value());
    // These two bytes are the UTF-8 form of U+0085, a control character outside ASCII.
    EXPECT_FALSE(check_reference("a\xC2\x85").has_value());
    // Dots after the "?" belong to the query and are not path segments.
    EXPECT_TRUE(check_reference("a?x=../..").has_value());
}

TEST(RelativePath, EncodesNamesAndRefusesUnsafeOnes) {
    // Names are taken as raw text, so a percent sign is itself escaped: "b%c" becomes "b%25c".
    // Passing an already escaped name would escape it twice.
    EXPECT_EQ(relative_path({"a b%c"}, PathKind::File), "a%20b%25c");
    EXPECT_EQ(relative_path({"ostrel-v1", "x.json"}, PathKind::File), "ostrel-v1/x.json");
    EXPECT_EQ(relative_path({"ostrel-v1"}, PathKind::Collection), "ostrel-v1/");
    // No segments stand for the endpoint's own collection.
    EXPECT_EQ(relative_path({}, PathKind::Collection), "");
    EXPECT_EQ(relative_path({"\xC3\xA9?#"}, PathKind::File), "%C3%A9%3F%23");
    for (std::string_view bad : {"..", ".", "", "a/b", "a\\b", "a\nb"}) {
        SCOPED_TRACE(bad);
        // The bad name comes second, so checking only the first segment would not be enough.
        auto path = relative_path({"ok", bad}, PathKind::File);
        ASSERT_FALSE(path.has_value());
        EXPECT_EQ(path.error().code(), "dav.invalid_path");
    }
}

TEST(RequestUrl, JoinsWithExactlyOneSlash) {
    auto endpoint = parse_endpoint("https://h/dav");
    ASSERT_TRUE(endpoint.has_value());
    EXPECT_EQ(request_url(endpoint->serialize(), *relative_path({"c"}, PathKind::Collection)), "https://h/dav/c/");
}

}  // namespace
}  // namespace kuv::webdav
