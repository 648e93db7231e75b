/*
 * Checks how WebDAV multistatus bodies become a list of resources, and which error code each kind
 * of bad body gives. Small helpers wrap fragments into a full document, and the fixture parses it
 * against a fixed endpoint and request URL. Tests either inspect the parsed result or compare just
 * its code: dav.invalid_xml for structure, dav.limit for size, depth and counts, dav.unsafe_href
 * for targets outside the endpoint. The status line parser is tested on its own at the end.
 */
#include <kuv/webdav/endpoint.hpp>
#include <kuv/webdav/multistatus.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace kuv::webdav {
namespace {

constexpr std::string_view request = "https://dav.example.org/files/col/";

class MultiStatusParse : public ::testing::Test {
protected:
    // The span only views the body, which must live until the call returns. Several tests pass a
    // temporary and read the result afterwards, so the result has to own its text.
    std::expected<MultiStatus, DavError> parse(std::string_view body, MultiStatusLimits limits = {}) {
        std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
        return MultiStatus::parse(bytes, endpoint, request, limits);
    }
    // Folds success and failure into one string, so a limit test can compare "ok" and an error
    // code in the same way.
    std::string error_code(std::string_view body, MultiStatusLimits limits = {}) {
        auto parsed = parse(body, limits);
        return parsed ? std::string("ok") : std::string(parsed.error().code());
    }

    Endpoint endpoint = *parse_endpoint("https://dav.example.org/files/");
};

// Binds the prefix d to DAV: for the inner text; any other prefix has to be declared inside it.
std::string multistatus(std::string_view inner) {
    return fmt::format(R"(<?xml version="1.0" encoding="utf-8"?><d:multistatus xmlns:d="DAV:">{}</d:multistatus>)",
                       inner);
}

// The default is a bare status. A response needs either one status or propstats: neither, or both
// together, is a structural fault.
std::string response(std::string_view href, std::string_view rest = "<d:status>HTTP/1.1 200 OK</d:status>") {
    return fmt::format("<d:response><d:href>{}</d:href>{}</d:response>", href, rest);
}

TEST_F(MultiStatusParse, ReadsAListingWithPropertiesOfAnyNamespace) {
    auto body = multistatus(
        response("/files/col/", R"(<d:propstat><d:prop><d:resourcetype><d:collection/></d:resourcetype>
          <x:color xmlns:x="urn:x">red<x:b>!</x:b></x:color></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>)") +
        response("a%20b.json", R"(<d:propstat><d:prop><d:getetag> "e1" </d:getetag><d:resourcetype/></d:prop>
          <d:status>HTTP/1.1 200 OK</d:status></d:propstat>
          <d:propstat><d:prop><d:displayname/></d:prop><d:status>HTTP/1.1 404 Not Found</d:status></d:propstat>)") +
        "<d:sync-token> tok </d:sync-token>");
    auto parsed = parse(body);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().debug_string();
    ASSERT_EQ(parsed->resources.size(), 2u);
    // The absolute path in the first href takes its scheme and host from the request URL.
    const auto& collection = parsed->resources[0];
    EXPECT_EQ(collection.href, "https://dav.example.org/files/col/");
    EXPECT_TRUE(collection.is_collection());
    EXPECT_FALSE(collection.etag().has_value());
    // Index 1, because resourcetype comes first in the prop. The text joins that of nested
    // elements, "red" and "!", while `children` names the child element and `xml` is the source
    // text unchanged.
    const auto& color = collection.properties[0].properties[1];
    EXPECT_EQ(color.name, (PropertyName{"urn:x", "color"}));
    EXPECT_EQ(color.text, "red!");
    EXPECT_EQ(color.children, (std::vector<PropertyName>{{"urn:x", "b"}}));
    EXPECT_EQ(color.xml, R"(<x:color xmlns:x="urn:x">red<x:b>!</x:b></x:color>)");

    const auto& file = parsed->resources[1];
    EXPECT_EQ(file.href, "https://dav.example.org/files/col/a%20b.json");
    EXPECT_FALSE(file.is_collection());
    // White space around the tag in the body is dropped here, whereas the sync token below keeps
    // its spaces.
    EXPECT_EQ(file.etag(), "\"e1\"");
    ASSERT_EQ(file.properties.size(), 2u);
    // A failed propstat is kept with its own status rather than discarded.
    EXPECT_EQ(file.properties[1].status, 404);
    // The raw text is copied as written, so a prefix declared further out, such as d, is not
    // declared within it.
    EXPECT_EQ(file.properties[0].properties[1].xml, "<d:resourcetype/>");
    EXPECT_EQ(parsed->sync_token, " tok ");
}

TEST_F(MultiStatusParse, RawPropertyTextIsFoundFarIntoALongListing) {
    // The most responses a listing may hold (the collection and its members), each with raw property text.
    std::string inner = response("/files/col/");
    // Together with the collection this makes 10,000 responses. Numbering starts at 0, so the last
    // member is m9998.json with the tag "9998".
    constexpr int members = 9999;
    for (int n = 0; n < members; ++n) {
        inner += response(fmt::format("m{}.json", n),
                          fmt::format(R"(<d:propstat><d:prop><d:getetag>"{0}"</d:getetag><x:n xmlns:x="urn:x">{0}</x:n>)"
                                      R"(</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>)",
                                      n));
    }
    const auto body = multistatus(inner);
    auto parsed = parse(body);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().debug_string();
    ASSERT_EQ(parsed->resources.size(), static_cast<std::size_t>(members + 1));
    const auto& last = parsed->resources.back();
    EXPECT_EQ(last.etag(), fmt::format("\"{}\"", members - 1));
    EXPECT_EQ(last.properties[0].properties[1].xml, fmt::format(R"(<x:n xmlns:x="urn:x">{}</x:n>)", members - 1))
        << "the source range of an element long after the parser's first buffer";
}

TEST_F(MultiStatusParse, OnlySuccessfulPropstatsAreInterpreted) {
    // The tag and collection type under 404 must not count. Under 200 the property appears twice,
    // and the collection in the second one does not override the empty first.
    auto body = multistatus(response("x", R"(
        <d:propstat><d:prop><d:getetag>"bad"</d:getetag><d:resourcetype><d:collection/></d:resourcetype></d:prop>
          <d:status>HTTP/1.1 404 Not Found</d:status></d:propstat>
        <d:propstat><d:prop><d:resourcetype/><d:resourcetype><d:collection/></d:resourcetype></d:prop>
          <d:status>HTTP/1.1 200 OK</d:status></d:propstat>)"));
    auto parsed = parse(body);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_FALSE(parsed->resources[0].is_collection());
    EXPECT_FALSE(parsed->resources[0].etag().has_value());
}

TEST_F(MultiStatusParse, EmptyAndSkippedElements) {
    // A multistatus without responses is a valid, empty listing, not an error.
    auto empty = parse(multistatus(""));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->resources.empty());
    EXPECT_FALSE(empty->sync_token.has_value());

    // The foreign element shares only the local name `response`. It is skipped with its content,
    // so its href outside the endpoint raises no error.
    auto skipped = parse(multistatus(R"(<x:response xmlns:x="urn:x"><x:href>/elsewhere</x:href></x:response>
        <d:responsedescription>hi</d:responsedescription>)" + response("  \n ")));
    ASSERT_TRUE(skipped.has_value());
    ASSERT_EQ(skipped->resources.size(), 1u);
    // An href of white space alone is trimmed to an empty reference, which resolves to the request
    // URL; an href element with no content at all is refused as a structural fault.
    EXPECT_EQ(skipped->resources[0].href, request);
}

TEST_F(MultiStatusParse, StructuralFaultsAreXmlErrors) {
    // Names match by namespace and case, and the prefix q is never declared. Duplicates are found
    // after resolution, so `a` collides with its absolute form. A comment inside an href is a
    // fault even though text follows it, and a propstat needs exactly one prop as well as a
    // status.
    const std::string bodies[] = {
        "not xml",
        "\xFF\xFE",
        R"(<d:multistatus xmlns:d="urn:other"/>)",
        R"(<d:Multistatus xmlns:d="DAV:"/>)",
        R"(<d:multistatus xmlns:d="DAV:"><q:response/></d:multistatus>)",
        multistatus("<d:response><d:status>HTTP/1.1 200 OK</d:status></d:response>"),
        multistatus("<d:response><d:href>a</d:href><d:href>b</d:href><d:status>HTTP/1.1 200 OK</d:status></d:response>"),
        multistatus("<d:response><d:href><!-- c -->a</d:href><d:status>HTTP/1.1 200 OK</d:status></d:response>"),
        multistatus("<d:response><d:href/><d:status>HTTP/1.1 200 OK</d:status></d:response>"),
        multistatus(response("a") + response("a")),
        multistatus(response("a") + response("https://dav.example.org/files/col/a")),
        multistatus(response("a", "<d:status>HTTP/1.1 200 OK</d:status><d:status>HTTP/1.1 200 OK</d:status>")),
        multistatus(response("a", "")),
        multistatus(response("a", "<d:status/>")),
        multistatus(response("a", "<d:status>HTTP/1.1 200 OK</d:status><d:propstat><d:prop/>"
                                  "<d:status>HTTP/1.1 200 OK</d:status></d:propstat>")),
        multistatus(response("a", "<d:propstat><d:prop/></d:propstat>")),
        multistatus(response("a", "<d:propstat><d:status>HTTP/1.1 200 OK</d:status></d:propstat>")),
        multistatus(response("a", "<d:propstat><d:prop/><d:prop/><d:status>HTTP/1.1 200 OK</d:status></d:propstat>")),
    };
    for (const auto& body : bodies) {
        SCOPED_TRACE(body);
        EXPECT_EQ(error_code(body), "dav.invalid_xml");
    }
}

TEST_F(MultiStatusParse, RefusesDoctypeAndEntities) {
    // A DOCTYPE is refused whether it declares entities or only names an external file. In the
    // nested case lol2 holds five copies of lol and lol3 five of lol2, so expansion would give 25.
    // The last two bodies have no DOCTYPE but use an undeclared entity and an undeclared prefix.
    const std::string bodies[] = {
        R"(<?xml version="1.0"?><!DOCTYPE d:multistatus [<!ENTITY x "boom">]>
           <d:multistatus xmlns:d="DAV:">&x;</d:multistatus>)",
        R"(<?xml version="1.0"?><!DOCTYPE d:multistatus SYSTEM "file:///etc/passwd">
           <d:multistatus xmlns:d="DAV:"/>)",
        R"(<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol"><!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;">
           <!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;">]><d:multistatus xmlns:d="DAV:">&lol3;</d:multistatus>)",
        multistatus("&undeclared;"),
        R"(<d:multistatus xmlns:d="DAV:"><x:a/></d:multistatus>)",
    };
    for (const auto& body : bodies) {
        SCOPED_TRACE(body);
        EXPECT_EQ(error_code(body), "dav.invalid_xml");
    }
    // Predefined entities, character references and CDATA still work without a DOCTYPE. The pieces
    // join into one text: `<`, then U+00E9 as the bytes C3 A9, then `<x>`. In the href, &amp; is
    // decoded before the reference is resolved.
    auto escaped = parse(multistatus(response("a&amp;b", "<d:propstat><d:prop><d:displayname>&lt;&#233;"
                                                         "<![CDATA[<x>]]></d:displayname></d:prop>"
                                                         "<d:status>HTTP/1.1 200 OK</d:status></d:propstat>")));
    ASSERT_TRUE(escaped.has_value());
    EXPECT_EQ(escaped->resources[0].href, "https://dav.example.org/files/col/a&b");
    EXPECT_EQ(escaped->resources[0].properties[0].properties[0].text, "<\xC3\xA9<x>");
}

TEST_F(MultiStatusParse, SizeLimitIsCheckedBeforeReading) {
    auto body = multistatus("");
    MultiStatusLimits limits;
    // The limit is inclusive: a body of exactly max_bytes passes, and one byte less of allowance
    // fails.
    limits.max_bytes = body.size();
    EXPECT_EQ(error_code(body, limits), "ok");
    limits.max_bytes = body.size() - 1;
    EXPECT_EQ(error_code(body, limits), "dav.limit");
    // One byte more than 8 MiB under the default limits. Spaces alone are not XML either, so
    // dav.limit instead of dav.invalid_xml shows that the size is checked first.
    EXPECT_EQ(error_code(std::string(8'388'609, ' ')), "dav.limit");
}

TEST_F(MultiStatusParse, DepthLimitCountsAncestorsOfEveryNode) {
    // The root counts as the first level, so both loops start at 1: 64 levels are the root and 63
    // nested elements.
    auto nested = [](int levels, std::string_view inner) {
        std::string body = R"(<d:multistatus xmlns:d="DAV:">)";
        for (int i = 1; i < levels; ++i) body += "<e>";
        body += inner;
        for (int i = 1; i < levels; ++i) body += "</e>";
        return body + "</d:multistatus>";
    };
    // The innermost of 64 elements has 63 ancestors and passes. Text inside it, or a 65th element,
    // has 64 and is refused.
    EXPECT_EQ(error_code(nested(64, "")), "ok");
    EXPECT_EQ(error_code(nested(64, "text")), "dav.limit");
    EXPECT_EQ(error_code(nested(65, "")), "dav.limit");
    EXPECT_EQ(error_code(nested(5000, "")), "dav.limit");
}

TEST_F(MultiStatusParse, NodeAndResponseLimits) {
    std::string many;
    for (int i = 0; i < 20; ++i) many += response(fmt::format("f{}", i));
    MultiStatusLimits limits;
    // Twenty responses pass a limit of twenty and fail one of nineteen.
    limits.max_responses = 20;
    EXPECT_EQ(error_code(multistatus(many), limits), "ok");
    limits.max_responses = 19;
    EXPECT_EQ(error_code(multistatus(many), limits), "dav.limit");

    limits = {};
    // Each response has three elements, so with the root there are 61 before any text is counted,
    // already more than 50.
    limits.max_nodes = 50;
    EXPECT_EQ(error_code(multistatus(many), limits), "dav.limit");
    std::string flood = R"(<d:multistatus xmlns:d="DAV:">)";
    // These elements are no responses and sit just below the root, yet ignored content still uses
    // up the default limits.
    for (int i = 0; i < 500'000; ++i) flood += "<a/>";
    EXPECT_EQ(error_code(flood + "</d:multistatus>"), "dav.limit");
}

TEST_F(MultiStatusParse, HrefsMustStayInsideTheEndpoint) {
    // The scheme, host and port must match, and `/file` shares only leading characters with
    // /files. `../x` would resolve to /files/x, inside the endpoint, but is refused all the same,
    // as are its encoded form, an encoded slash and a backslash.
    const char* unsafe[] = {
        "https://other.example.org/files/x", "http://dav.example.org/files/x", "https://dav.example.org:444/files/x",
        "/elsewhere/x",                      "/file",                          "https://u@dav.example.org/files/x",
        "x?q",                               "x#f",                            "../x",
        "a\\b",                              "a%2Fb",                          "%2e%2e/x",
        "mailto:x@y",
    };
    for (const char* href : unsafe) {
        SCOPED_TRACE(href);
        EXPECT_EQ(error_code(multistatus(response(href))), "dav.unsafe_href");
    }
    // The endpoint without its final slash still counts as inside, and the href keeps that form.
    auto endpoint_itself = parse(multistatus(response("/files")));
    ASSERT_TRUE(endpoint_itself.has_value());
    EXPECT_EQ(endpoint_itself->resources[0].href, "https://dav.example.org/files");
}

TEST(ParseStatusLine, AcceptedAndRefusedForms) {
    // The version is not restricted, runs of spaces or a tab may separate the parts, and the
    // reason phrase may be missing.
    EXPECT_EQ(parse_status_line("HTTP/1.1 207 Multi-Status"), 207);
    EXPECT_EQ(parse_status_line("HTTP/2 404"), 404);
    EXPECT_EQ(parse_status_line("  HTTP/1.0   500  Oops"), 500);
    EXPECT_EQ(parse_status_line("HTTP/2.0\t100"), 100);
    // The code must have exactly three digits and lie below 600; a vertical tab does not separate
    // it from the version.
    for (std::string_view bad : {"http/1.1 200 OK", "HTTPS/1.1 200", "HTTP/1.1 20", "HTTP/1.1 600", "HTTP/1.1",
                                 "HTTP/1.1 2000", "HTTP/1.1 2x0", "HTTP/1.1\v200", ""}) {
        SCOPED_TRACE(bad);
        auto status = parse_status_line(bad);
        ASSERT_FALSE(status.has_value());
        EXPECT_EQ(status.error().code(), "dav.invalid_xml");
    }
}

}  // namespace
}  // namespace kuv::webdav
