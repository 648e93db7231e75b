/*
 * Checks which strings the URL parser accepts and the normalised text it gives back. Absolute URLs
 * are parsed alone, and references are resolved against a base that was parsed first. The origin
 * is then read from the result, and a URL that cannot serve as a base has none.
 */
#include <kuv/webdav/url.hpp>

#include <gtest/gtest.h>

namespace kuv::webdav {
namespace {

TEST(Url, ParsesAndSerialisesSpecialUrls) {
    struct Case {
        const char* input;
        const char* text;
    };
    // Scheme and host become lower case, and the default port goes. Short and hexadecimal IPv4
    // forms expand to four decimal parts. Of two equally long zero runs in an IPv6 address the
    // first is shortened. A non-ASCII host turns into Punycode, a non-ASCII path into percent
    // escapes.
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
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->text(), c.text);
    }
}

TEST(Url, RefusesWhatIsNoUrl) {
    for (const char* input : {"", "no scheme", "https://", "https://h:99999/", "https://h:8a/", "http://[::1/",
                              "https://exa mple/", "http://256.0.0.1/"}) {
        SCOPED_TRACE(input);
        EXPECT_FALSE(Url::parse(input).has_value());
    }
}

TEST(Url, OtherSchemesAreOpaque) {
    auto url = Url::parse("mailto:someone@example.org");
    ASSERT_TRUE(url.has_value());
    EXPECT_FALSE(url->can_be_base());
    EXPECT_FALSE(url->origin().has_value());
}

TEST(Url, ResolvesReferences) {
    auto base = Url::parse("https://h:8443/dav/dir/file?x#y");
    ASSERT_TRUE(base.has_value());
    struct Case {
        const char* reference;
        const char* text;
    };
    // An empty reference keeps the query but drops the fragment. `//g/p` keeps only the scheme, so
    // port 8443 is lost as well.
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
        auto url = Url::parse_reference(c.reference, *base);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->text(), c.text);
    }
}

TEST(Url, OriginDropsDefaultPorts) {
    EXPECT_EQ(Url::parse("https://h:443/x")->origin(), "https://h");
    EXPECT_EQ(Url::parse("https://h:444/x")->origin(), "https://h:444");
    // With default ports left out, the scheme still keeps these two origins apart.
    EXPECT_NE(Url::parse("http://h/")->origin(), Url::parse("https://h/")->origin());
}

}  // namespace
}  // namespace kuv::webdav
