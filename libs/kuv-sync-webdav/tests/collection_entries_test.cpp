/*
 * Checks that a WebDAV listing becomes entries named relative to the listed collection. The
 * resources are built by hand, so no server runs; collection_entries answers with the entries or
 * with a single error for the whole listing.
 */
#include <kuv/sync-webdav/collection_entries.hpp>

#include <gtest/gtest.h>

namespace kuv::sync {
namespace {

constexpr std::string_view collection = "https://h/dav/ostrel-v1/";

// The status belongs to the one property group and not to the resource, so a 404 here means a
// property was not found, while the member still exists.
webdav::Resource resource(std::string href, std::optional<std::string> etag, std::uint16_t status = 200) {
    webdav::Resource made{.href = std::move(href), .status = std::nullopt, .properties = {}};
    webdav::PropertyStatus propstat{.status = status, .properties = {}};
    if (etag) propstat.properties.push_back({{"DAV:", "getetag"}, *etag, {}, {}});
    made.properties.push_back(std::move(propstat));
    return made;
}

TEST(CollectionEntries, NamesMembersAndKeepsOnlyStrongTags) {
    const webdav::Resource listing[] = {
        resource("https://h/dav/ostrel-v1/", std::nullopt),
        resource("https://h/dav/ostrel-v1/a/", std::nullopt),
        resource("https://h/dav/ostrel-v1/caf%C3%A9.json", " \"e1\" "),
        resource("https://h/dav/ostrel-v1/weak", "W/\"e2\""),
        resource("https://h/dav/ostrel-v1/bad", "unquoted"),
        resource("https://h/dav/ostrel-v1/gone", "\"e3\"", 404),
    };
    // Six resources give five entries: the first is the collection itself and is left out, so
    // index 0 is "a/".
    auto entries = collection_entries(listing, collection);
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 5u);
    EXPECT_EQ((*entries)[0].name, "a/");
    EXPECT_EQ((*entries)[1].name, "caf\xC3\xA9.json");
    EXPECT_EQ((*entries)[1].etag, "\"e1\"");
    // These three stay listed without a tag, for different reasons: a weak tag, a tag without
    // quotes, and a strong tag reported under a 404.
    EXPECT_FALSE((*entries)[2].etag.has_value());
    EXPECT_FALSE((*entries)[3].etag.has_value());
    EXPECT_FALSE((*entries)[4].etag.has_value());
}

TEST(CollectionEntries, ForeignOrUndecodableHrefFailsTheListing) {
    // The second href shares the collection's text but not its path segment, and %FF decodes to a
    // byte that is not valid UTF-8.
    for (std::string href : {"https://h/dav/other/x", "https://h/dav/ostrel-v1x/y", "https://h/dav/ostrel-v1/%FF"}) {
        SCOPED_TRACE(href);
        const webdav::Resource listing[] = {resource(href, std::nullopt)};
        auto entries = collection_entries(listing, collection);
        ASSERT_FALSE(entries.has_value());
        EXPECT_EQ(entries.error().class_, SyncErrorClass::ProtocolFault);
        EXPECT_FALSE(entries.error().source.has_value());
    }
}

TEST(CollectionEntries, CollectionWithoutTrailingSlashIsItself) {
    const webdav::Resource listing[] = {resource("https://h/dav/ostrel-v1", std::nullopt)};
    auto entries = collection_entries(listing, collection);
    ASSERT_TRUE(entries.has_value());
    EXPECT_TRUE(entries->empty());
}

}  // namespace
}  // namespace kuv::sync
