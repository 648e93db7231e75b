// What the WebDAV layer relies on, checked against real servers: multistatus
// answers parse, creation is refused when the file exists, entity tags are
// strong, "If-Match" decides between two writers, MOVE does not overwrite.
// nginx ignores "If-Match" and "If-None-Match" (it keeps "Overwrite: F"): it
// is the server the connection test must refuse.
#include <kuv/webdav/testing/dav_server.hpp>
#include <kuv/webdav/testing/exchange.hpp>
#include <kuv/part-http/curl_transport.hpp>

#include <kuv/webdav/endpoint.hpp>
#include <kuv/webdav/entity_tag.hpp>
#include <kuv/webdav/multistatus.hpp>

#include <gtest/gtest.h>

#include <thread>

namespace kuv::webdav {
namespace {

using testing::DavServer;
using testing::exchange;
using testing::ServerKind;

// Names the wanted properties, since an empty PROPFIND body would ask for all of them. The tests
// rely on `resourcetype` to tell collections from files and on `getetag` for the tags.
constexpr std::string_view propfind_body =
    R"(<?xml version="1.0" encoding="utf-8"?><d:propfind xmlns:d="DAV:"><d:prop><d:resourcetype/><d:getetag/>)"
    R"(<d:getcontentlength/><d:getlastmodified/><d:displayname/><d:supported-report-set/></d:prop></d:propfind>)";

// Talks to each server with bare requests and without `DavClient`, so a failure here points at the
// server or the parsers and not at the client's logic. Each test has a fresh server.
class DavServerPeer : public ::testing::TestWithParam<ServerKind> {
protected:
    DavServerPeer() : server(GetParam()), endpoint(*parse_endpoint_with(server.base_url(), LoopbackHttp::Allowed)) {}

    // The path is relative to the endpoint and must already be escaped, as in "c/a%20b.json". An
    // empty result means that no complete answer arrived. An error status is still a reply.
    std::optional<testing::Reply> send(std::string method, std::string_view path, http::Headers headers = {},
                                       std::string body = {}) {
        return exchange(*transport, std::move(method), request_url(endpoint.serialize(), path), std::move(headers),
                        std::move(body));
    }

    std::expected<MultiStatus, DavError> propfind(std::string_view path, std::string depth) {
        auto reply = send("PROPFIND", path, {{"Depth", depth}, {"Content-Type", "application/xml; charset=utf-8"}},
                          std::string(propfind_body));
        EXPECT_TRUE(reply.has_value());
        EXPECT_EQ(reply->status, 207) << reply->body;
        // A view into the reply's text without a copy, valid because `reply` lives until the parse
        // returns.
        std::span<const std::uint8_t> body(reinterpret_cast<const std::uint8_t*>(reply->body.data()),
                                           reply->body.size());
        // The parser gets the endpoint and the requested URL along with the body, because the
        // hrefs in the answer have to be resolved and checked against them.
        return MultiStatus::parse(body, endpoint, request_url(endpoint.serialize(), path), MultiStatusLimits{});
    }

    // The strong tag of a GET. Apache gives a weak tag while the file's
    // modification time is within its last second, so it is asked again.
    std::optional<std::string> strong_etag(std::string_view path) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            auto reply = send("GET", path);
            // A missing tag ends the search at once: the wait only helps when a weak tag may turn
            // strong.
            if (!reply || !reply->header("ETag")) return std::nullopt;
            auto tag = EntityTag::parse(*reply->header("ETag"));
            // Returns the tag's text, ready to be sent back in "If-Match".
            if (tag && !tag->is_weak()) return tag->text();
            std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        }
        return std::nullopt;
    }

    bool honours_preconditions() const { return GetParam() != ServerKind::Nginx; }

    DavServer server;
    // Declared after `server`, whose base URL it is parsed from.
    Endpoint endpoint;
    std::shared_ptr<http::Transport> transport = http::CurlTransport::create(http::TransportConfig{});
};

TEST_P(DavServerPeer, PropfindDepthsParse) {
    ASSERT_EQ(send("MKCOL", "c/")->status, 201);
    // Servers differ in the success status for a PUT, so only its class is compared: 201 / 100 and
    // 204 / 100 both give 2.
    ASSERT_EQ(send("PUT", "c/a%20b.json", {}, "{}")->status / 100, 2);
    auto own = propfind("c/", "0");
    ASSERT_TRUE(own.has_value()) << own.error().debug_string();
    ASSERT_EQ(own->resources.size(), 1u);
    EXPECT_TRUE(own->resources[0].is_collection());

    auto listing = propfind("c/", "1");
    ASSERT_TRUE(listing.has_value()) << listing.error().debug_string();
    ASSERT_EQ(listing->resources.size(), 2u);
    std::string collection_url = request_url(endpoint.serialize(), "c/");
    int members = 0;
    for (const auto& resource : listing->resources) {
        SCOPED_TRACE(resource.href);
        // Skips the collection's own entry, which a server may name with or without the trailing
        // slash, ".../c/" or ".../c".
        if (resource.href == collection_url || resource.href + "/" == collection_url) continue;
        ++members;
        EXPECT_EQ(resource.href, collection_url + "a%20b.json");
        EXPECT_FALSE(resource.is_collection());
        if (GetParam() != ServerKind::Nginx) {
            EXPECT_TRUE(resource.etag().has_value());
        }
    }
    // Guards the loop above: without this count a listing that held only the collection would pass
    // unnoticed.
    EXPECT_EQ(members, 1);
}

TEST_P(DavServerPeer, CreationIsRefusedWhenTheFileExists) {
    ASSERT_EQ(send("PUT", "probe", {{"If-None-Match", "*"}}, "one")->status / 100, 2);
    auto again = send("PUT", "probe", {{"If-None-Match", "*"}}, "two");
    if (honours_preconditions()) {
        EXPECT_EQ(again->status, 412);
        // The status alone would not show that the refused write left the file alone, so the
        // content is read back.
        EXPECT_EQ(send("GET", "probe")->body, "one");
    } else {
        EXPECT_EQ(again->status / 100, 2) << "nginx replaces the file";
    }
}

TEST_P(DavServerPeer, ConditionalWritesRaceAndOneLoses) {
    ASSERT_EQ(send("PUT", "doc.json", {{"If-None-Match", "*"}}, "base")->status / 100, 2);
    auto tag = strong_etag("doc.json");
    if (GetParam() == ServerKind::Nginx && !tag) GTEST_SKIP() << "nginx gives no entity tag to condition on";
    ASSERT_TRUE(tag.has_value());
    // Both writers read the same version, then each writes conditioned on it.
    auto first = send("PUT", "doc.json", {{"If-Match", *tag}}, "first writer");
    auto second = send("PUT", "doc.json", {{"If-Match", *tag}}, "second writer");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->status / 100, 2);
    if (honours_preconditions()) {
        EXPECT_EQ(second->status, 412);
        EXPECT_EQ(send("GET", "doc.json")->body, "first writer");
    } else {
        EXPECT_EQ(second->status / 100, 2) << "nginx applies writes under a stale tag";
    }
}

TEST_P(DavServerPeer, MoveWithoutOverwriteAndDelete) {
    ASSERT_EQ(send("MKCOL", "t/")->status, 201);
    ASSERT_EQ(send("PUT", "t/staged", {}, "new")->status / 100, 2);
    ASSERT_EQ(send("PUT", "t/existing", {}, "old")->status / 100, 2);
    // MOVE takes its target as a full URL in "Destination". "Overwrite: F" is needed because a
    // server overwrites when the header is absent.
    auto blocked = send("MOVE", "t/staged", {{"Destination", request_url(endpoint.serialize(), "t/existing")}, {"Overwrite", "F"}});
    EXPECT_EQ(blocked->status, 412);
    EXPECT_EQ(send("GET", "t/existing")->body, "old");
    auto moved = send("MOVE", "t/staged", {{"Destination", request_url(endpoint.serialize(), "t/final")}, {"Overwrite", "F"}});
    EXPECT_TRUE(moved->status == 201 || moved->status == 204) << moved->status;  // nginx answers 204
    EXPECT_EQ(send("GET", "t/final")->body, "new");
    // A move must not leave a copy at the old place.
    EXPECT_EQ(send("GET", "t/staged")->status, 404);
    EXPECT_EQ(send("DELETE", "t/")->status / 100, 2);
    // Deleting the collection takes its members with it.
    EXPECT_EQ(send("GET", "t/final")->status, 404);
}

INSTANTIATE_TEST_SUITE_P(Servers, DavServerPeer,
                         ::testing::Values(ServerKind::Lighttpd, ServerKind::Apache, ServerKind::Nginx),
                         [](const auto& info) { return std::string(testing::server_name(info.param)); });

}  // namespace
}  // namespace kuv::webdav
