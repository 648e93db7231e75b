/*
 * Turns the hrefs of a WebDAV listing into decoded names below the listed collection, using a
 * comparison that ignores trailing slashes to leave out the collection's own resource.
 */
#include <kuv/sync-webdav/collection_entries.hpp>

#include <kuv/base/utf8.hpp>
#include <kuv/webdav/endpoint.hpp>
#include <kuv/webdav/entity_tag.hpp>

namespace kuv::sync {

bool names_collection(std::string_view href, std::string_view collection_url) {
    return webdav::without_trailing_slashes(href) == webdav::without_trailing_slashes(collection_url);
}

RemoteResult<std::vector<CollectionEntry>> collection_entries(std::span<const webdav::Resource> resources,
                                                              std::string_view collection_url) {
    std::vector<CollectionEntry> entries;
    for (const auto& resource : resources) {
        if (names_collection(resource.href, collection_url)) continue;
        if (!std::string_view(resource.href).starts_with(collection_url))
            return std::unexpected(SyncError::of_class(SyncErrorClass::ProtocolFault));
        // Decoding follows the prefix test, which compares the still encoded forms. With
        // "/dav/notes/" as the collection, "/dav/notes/b%20c.txt" gives "b c.txt"; a collection
        // URL without its final "/" would give "/b c.txt".
        auto name = webdav::percent_decode(std::string_view(resource.href).substr(collection_url.size()));
        if (!utf8::is_valid(name)) return std::unexpected(SyncError::of_class(SyncErrorClass::ProtocolFault));
        std::optional<std::string> etag;
        if (auto text = resource.etag()) {
            auto tag = webdav::EntityTag::parse(*text);
            if (tag && !tag->is_weak()) etag = tag->text();
        }
        entries.push_back(CollectionEntry{std::move(name), std::move(etag)});
    }
    return entries;
}

}  // namespace kuv::sync
