/*
 * Runs tables of URL texts through parsing, serialising and resolving, and compares the resulting
 * text with the expected one. Parsing yields an optional, which is empty for a text that is
 * refused; resolving a reference against a parsed base does the same. Several tests also parse the
 * serialised text again and expect an equal value, so what is written must read back unchanged.
 * The remaining tests cover values derived from a parsed URL: loopback checks, port and origin.
 */
#include <kuv/part-http/url.hpp>

#include <gtest/gtest.h>

namespace kuv::http {
namespace {

TEST(Url, ParsesAndSerialisesSpecialUrls) {
    struct Case {
        const char* input;
        const char* text;
    };
    // IPv4 hosts may be short or hexadecimal: in 127.1 the last number fills the remaining three
    // bytes, giving 127.0.0.1. In IPv6 one run of zeros is shortened, the first when two are
    // equally long, as in 2001:db8::1:0:0:1. The literal for bücher is split because the c after
    // \xBC would otherwise be read as another hex digit.
    const Case cases[] = {
        {"HTTPS://Example.ORG", "https://example.org/"},
        {"https://example.org:443/a", "https://example.org/a"},
        {"http://127.0.0.1:8080/dav/", "http://127.0.0.1:8080/dav/"},
        {"http://[0:0:0:0:0:0:0:1]/", "http://[::1]/"},
        {"http://[2001:db8:0:0:1:0:0:1]/", "http://[2001:db8::1:0:0:1]/"},
        {"http://127.1/", "http://127.0.0.1/"},
        {"http://0x7f.0.0.1/", "http://127.0.0.1/"},
        {"https://h/a b/\xC3\xA9", "https://h/a%20b/%C3%A9"},
        {"https://h/a/./b/../c", "https://h/a/c"},
        {"https://h/?q#f", "https://h/?q#f"},
        {"https://u:p@h/", "https://u:p@h/"},
        {"https://b\xC3\xBC" "cher.example/", "https://xn--bcher-kva.example/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto url = Url::parse(c.input);
        // A failed assertion ends the whole test, not just this case, because the next line reads
        // the value.
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->serialize(), c.text);
    }
}

TEST(Url, RefusesWhatIsNoUrl) {
    // Each input breaks one rule: 99999 is above the largest port, 65535; 8a is not a number; the
    // bracket is never closed; 256 does not fit in a byte. A blank is refused in a host, though in
    // a path it is escaped.
    for (const char* input : {"", "no scheme", "https://", "https://h:99999/", "https://h:8a/", "http://[::1/",
                              "https://exa mple/", "http://256.0.0.1/"}) {
        SCOPED_TRACE(input);
        EXPECT_FALSE(Url::parse(input).has_value());
    }
}

TEST(Url, OtherSchemesAreOpaque) {
    auto url = Url::parse("mailto:someone@example.org");
    ASSERT_TRUE(url.has_value());
    EXPECT_TRUE(url->opaque);
    EXPECT_EQ(url->serialize(), "mailto:someone@example.org");
    // The origin is the text "null", not an absent value.
    EXPECT_EQ(url->origin(), "null");
    // An opaque URL has no path hierarchy, so a relative reference has nothing to attach to.
    EXPECT_FALSE(url->resolve("other").has_value());
}

TEST(Url, OpaqueUrlsReadBackFromTheirText) {
    struct Case {
        const char* input;
        const char* text;
    };
    // Controls, DEL and non-ASCII bytes are escaped, while a blank inside the opaque part stays as
    // it is. The first literal is split after \x01 because the following a is a hex digit too.
    const Case cases[] = {
        {"h:\x01" "a\x7F" "\xC3\xA9", "h:%01a%7F%C3%A9"},
        {"data:text/plain,a b?c#d", "data:text/plain,a b?c#d"},
        {"h:", "h:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const auto url = Url::parse(c.input);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->serialize(), c.text);
        EXPECT_EQ(Url::parse(url->serialize()), url);
    }
}

// A redirect's Location is cleaned as a URL typed in is: what surrounds it is
// not part of it.
TEST(Url, ResolvingDropsBlanksAndControlsAroundTheReference) {
    const auto base = Url::parse("https://h/dir/file");
    ASSERT_TRUE(base.has_value());
    struct Case {
        std::string_view reference;
        const char* text;
    };
    // Blanks and controls up to 0x20 are dropped from both ends before the reference is
    // interpreted, so "\x1F//g/p\x0F" still counts as one that starts with two slashes. DEL lies
    // above that range and is escaped as %7F instead.
    const Case cases[] = {
        {"a\x01", "https://h/dir/a"},
        {" /a ", "https://h/a"},
        {"\x1F//g/p\x0F", "https://g/p"},
        {"\x02?q \n", "https://h/dir/file?q"},
        {"h:\x01", "h:"},
        {"https://other/x\x7F", "https://other/x%7F"},
    };
    for (const auto& c : cases) {
        // PrintToString makes the control characters readable in a failure message.
        SCOPED_TRACE(::testing::PrintToString(c.reference));
        const auto url = base->resolve(c.reference);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->serialize(), c.text);
        EXPECT_EQ(Url::parse(url->serialize()), url);
    }
    // The fuzzer's finding: an opaque base, and an absolute reference ending
    // in a control.
    const auto opaque = Url::parse("h:");
    ASSERT_TRUE(opaque.has_value());
    // The opaque base does not matter here, since the reference has a scheme of its own. Only
    // relative references fail against such a base.
    const auto resolved = opaque->resolve("h:\x01");
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(Url::parse(resolved->serialize()), resolved);
}

TEST(Url, ResolvesReferences) {
    auto base = Url::parse("https://h:8443/dav/dir/file?x#y");
    ASSERT_TRUE(base.has_value());
    struct Case {
        const char* reference;
        const char* text;
    };
    // The less a reference states, the more it takes from the base. An empty one keeps path and
    // query but loses the fragment y; "?q" keeps the path; "other" replaces the last segment,
    // file, and drops the query. "//g/p" keeps just the scheme, so port 8443 goes as well.
    const Case cases[] = {
        {"", "https://h:8443/dav/dir/file?x"},
        {"other", "https://h:8443/dav/dir/other"},
        {"sub/", "https://h:8443/dav/dir/sub/"},
        {"/root", "https://h:8443/root"},
        {"//g/p", "https://g/p"},
        {"?q", "https://h:8443/dav/dir/file?q"},
        {"#f", "https://h:8443/dav/dir/file?x#f"},
        {"http://other/", "http://other/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        auto url = base->resolve(c.reference);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->serialize(), c.text);
    }
}

TEST(Url, ParsesAndNormalises) {
    const struct {
        std::string_view text;
        std::optional<std::string> serialized;
    } cases[] = {
        {"HTTPS://Example.COM:443/a/./b/../c?q=1 2#top", "https://example.com/a/c?q=1%202#top"},
        {"http://user:pw@host:8080", "http://user:pw@host:8080/"},
        {"http://[::1]:80/x", "http://[::1]/x"},
        {"https://h/caf\xc3\xa9", "https://h/caf%C3%A9"},
        {"https://h/a/..", "https://h/"},
        {"ftp://host/file", "ftp://host/file"},
        {"WSS://h:443/x", "wss://h/x"},
        {"ws://h:80/", "ws://h/"},
        {"https:/h", std::nullopt},
        {"https:///h", std::nullopt},
        {"https://h:99999/", std::nullopt},
        {"https://h:x/", std::nullopt},
        {"https://ex ample/", std::nullopt},
        {"https://[::zz]/", std::nullopt},
        {"://h/", std::nullopt},
        {"relative/path", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = Url::parse(c.text);
        // Comparing optionals covers both kinds of case in one check: a refused text equals an
        // empty expectation, and a parsed one must match its text.
        EXPECT_EQ(url ? std::optional(url->serialize()) : std::nullopt, c.serialized);
    }
}

TEST(Url, KnowsLoopbackHostsAndLoopbackAddresses) {
    const struct {
        const char* text;
        bool host;
        bool address;
    } cases[] = {
        {"http://127.0.0.9/", true, true},          {"http://[::1]/", true, true},
        {"http://[0:0:0:0:0:0:0:1]/", true, true},  {"http://LOCALHOST./", true, false},
        {"http://localhost/", true, false},         {"http://example.com/", false, false},
        {"http://128.0.0.1/", false, false},        {"http://[::2]/", false, false},
        {"http://localhost.com/", false, false},    {"http://[::ffff:127.0.0.1]/", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = Url::parse(c.text);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->is_loopback(), c.host);
        EXPECT_EQ(url->is_loopback_address(), c.address);
    }
}

TEST(Url, ResolvesReferencesAgainstABaseWithAQuery) {
    const auto base = *Url::parse("https://a.example/dir/page?q=1");
    // The base's last segment, page, goes before the reference is joined on: "../up" starts from
    // /dir/, steps up to / and gives /up. The base's query q=1 survives in none of these cases.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"other", "https://a.example/dir/other"},
        {"../up", "https://a.example/up"},
        {"/root", "https://a.example/root"},
        {"//b.example/x", "https://b.example/x"},
        {"?r=2", "https://a.example/dir/page?r=2"},
        {"http://c.example:81/", "http://c.example:81/"},
    };
    for (const auto& [reference, expected] : cases) {
        SCOPED_TRACE(reference);
        const auto resolved = base.resolve(reference);
        ASSERT_TRUE(resolved);
        EXPECT_EQ(resolved->serialize(), expected);
    }
}

TEST(Url, PortOrDefaultFollowsTheScheme) {
    // A port in the text wins over the scheme's default, as 8443 does for https. A scheme without
    // a known default, such as mailto, gives 0.
    const std::pair<std::string_view, std::uint16_t> cases[] = {
        {"https://h/", 443}, {"http://h/", 80}, {"wss://h/", 443}, {"ws://h/", 80},
        {"ftp://h/", 21},    {"https://h:8443/", 8443}, {"mailto:a@h", 0},
    };
    for (const auto& [text, port] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Url::parse(text)->port_or_default(), port);
    }
}

TEST(Url, OriginDropsDefaultPorts) {
    EXPECT_EQ(Url::parse("https://h:443/x")->origin(), "https://h");
    EXPECT_EQ(Url::parse("https://h:444/x")->origin(), "https://h:444");
    EXPECT_NE(Url::parse("http://h/")->origin(), Url::parse("https://h/")->origin());
}

}  // namespace
}  // namespace kuv::http
