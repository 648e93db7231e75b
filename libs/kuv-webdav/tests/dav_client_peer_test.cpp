// The WebDAV client's requests against real servers.
#include <kuv/webdav/testing/dav_server.hpp>
#include <kuv/webdav/testing/fault_proxy.hpp>

#include <kuv/async/thread_parker.hpp>
#include <kuv/webdav/dav_client.hpp>

#include <gtest/gtest.h>

namespace kuv::webdav {
namespace {

using testing::FaultProxy;
using testing::FaultProxyOptions;
using testing::ServerKind;

using async::block_on;

http::Bytes bytes(std::string_view text) { return http::Bytes(text.begin(), text.end()); }

// Each test instance gets its own server process and its own client, so resources made by one test
// can't be seen by another and paths such as "to" or "plain" start out missing.
class DavClientPeer : public ::testing::TestWithParam<ServerKind> {
protected:
    DavClientPeer()
        : server(GetParam()),
          client(DavClient::create(DavOptions::create(*parse_endpoint_with(server.base_url(), LoopbackHttp::Allowed)))) {}

    // Reads a resource back through the same client the test writes with. A failed read is
    // recorded as a non-fatal failure and yields an empty string, so the caller's comparison still
    // runs. The streamed error text is evaluated only when the expectation fails, which is the
    // only case where `got` holds an error.
    std::string body_of(std::string path) {
        auto got = block_on(client.get(std::move(path)));
        EXPECT_TRUE(got.has_value()) << got.error().debug_string();
        return got ? std::string(got->body.begin(), got->body.end()) : std::string();
    }

    // Must be declared before `client`: members are initialised in declaration order, and the
    // client's endpoint is built from `server.base_url()`.
    testing::DavServer server;
    DavClient client;
};

TEST_P(DavClientPeer, PropfindDepthsListTheCollectionAndItsMembers) {
    // The collection has to exist before the put, which names it as the parent of "a.json".
    ASSERT_TRUE(block_on(client.mkcol("box/")));
    ASSERT_TRUE(block_on(client.put("box/a.json", bytes("{}"), Precondition::if_absent())));

    auto depth_zero = block_on(client.propfind("box/", PropfindDepth::Resource));
    ASSERT_TRUE(depth_zero) << depth_zero.error().debug_string();
    ASSERT_EQ(depth_zero->resources.size(), 1u);
    EXPECT_TRUE(depth_zero->resources[0].is_collection());

    auto depth_one = block_on(client.propfind("box/", PropfindDepth::Members));
    ASSERT_TRUE(depth_one) << depth_one.error().debug_string();
    // Depth 1 counts the collection itself as well as its member: "box/" and "box/a.json" make
    // two.
    EXPECT_EQ(depth_one->resources.size(), 2u);

    // A missing collection must come back as an error carrying the server's status, not as an
    // empty listing.
    auto missing = block_on(client.propfind("nowhere/", PropfindDepth::Resource));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().status(), 404);
}

TEST_P(DavClientPeer, ConditionalPutRaceLosesNothing) {
    if (GetParam() == ServerKind::Nginx) GTEST_SKIP() << "nginx ignores If-Match";
    ASSERT_TRUE(block_on(client.put("race.json", bytes("0"), Precondition::if_absent())));
    // The same precondition that let the first put create the file now fails, because the file
    // exists. The body "x" differs from "0" so that a wrongly accepted write would change the
    // content.
    auto again = block_on(client.put("race.json", bytes("x"), Precondition::if_absent()));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().status(), 412);

    // "If-Match" uses strong comparison, so a weak tag could never satisfy it. The loop reads up
    // to three times and keeps the first strong tag. The pause of 1100 ms is just longer than the
    // second in which the tag stays weak, so one wait is normally enough.
    std::optional<EntityTag> tag;
    for (int attempt = 0; attempt < 3 && !tag; ++attempt) {
        auto got = block_on(client.get("race.json"));
        ASSERT_TRUE(got);
        auto parsed = EntityTag::parse(got->header("ETag").value_or(""));
        if (parsed && !parsed->is_weak()) tag = *parsed;
        else std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // Apache: weak within the same second
    }
    ASSERT_TRUE(tag);
    // A second client on the same endpoint stands for another device that has read the same
    // version and holds the same tag.
    auto other = DavClient::create(DavOptions::create(client.endpoint()));
    // Each `block_on` finishes before the next request starts, so the race has a fixed outcome:
    // the first put changes the file and its tag, and the second arrives with a stale tag. It must
    // get 412 and leave "1" in place.
    auto first = block_on(client.put("race.json", bytes("1"), Precondition::if_match(*tag)));
    auto second = block_on(other.put("race.json", bytes("2"), Precondition::if_match(*tag)));
    EXPECT_TRUE(first) << first.error().debug_string();
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().status(), 412);
    EXPECT_EQ(body_of("race.json"), "1");
}

TEST_P(DavClientPeer, MoveNeverOverwritesAndDeleteRemoves) {
    ASSERT_TRUE(block_on(client.put("from", bytes("new"), Precondition::none())));
    ASSERT_TRUE(block_on(client.put("to", bytes("old"), Precondition::none())));

    // Both names exist here, so the move must fail with 412 and leave the content of "to" alone.
    // The two bodies differ to show which file survived.
    auto refused = block_on(client.move("from", "to"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().status(), 412);
    EXPECT_EQ(body_of("to"), "old");

    // With the target removed, the very same move has to pass, which shows that the existing
    // target was the only reason for the refusal.
    ASSERT_TRUE(block_on(client.delete_resource("to", Precondition::none())));
    auto moved = block_on(client.move("from", "to"));
    EXPECT_TRUE(moved) << moved.error().debug_string();
    EXPECT_EQ(body_of("to"), "new");

    // The move took "from" away, so deleting it now reports 404. Deleting a missing resource is
    // therefore an error the caller must handle, not a silent success.
    auto gone = block_on(client.delete_resource("from", Precondition::none()));
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().status(), 404);
}

TEST_P(DavClientPeer, ConnectionTestPassesOnlyWhereIfMatchIsHonoured) {
    auto result = block_on(client.check_server(MissingCollection::Fail, ConditionalWrites::Checked));
    if (GetParam() == ServerKind::Nginx) {
        // nginx fails the check with `Protocol`, since it answers conditional writes as if they
        // had no condition. A user sees only the code when the error is formatted.
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), DavError(dav_error::Protocol{}));
        EXPECT_EQ(fmt::format("{}", result.error()), "dav.protocol");
    } else {
        EXPECT_TRUE(result) << result.error().debug_string();
    }
    // The test collection is gone either way.
    auto listing = block_on(client.propfind("", PropfindDepth::Members));
    ASSERT_TRUE(listing) << listing.error().debug_string();
    // The one resource is the endpoint's own collection. The server started empty, so a probe or
    // collection left behind by the check, passed or failed, would raise the count.
    EXPECT_EQ(listing->resources.size(), 1u);
}

TEST_P(DavClientPeer, ConnectionTestRefusesAFileOrAMissingCollection) {
    ASSERT_TRUE(block_on(client.put("plain", bytes("x"), Precondition::none())));
    // The base URL ends in "/", so this addresses the file just written, ".../dav/plain", as
    // though it were a collection.
    auto on_file = DavClient::create(DavOptions::create(*parse_endpoint_with(server.base_url() + "plain", LoopbackHttp::Allowed)));
    auto refused = block_on(on_file.check_server(MissingCollection::Fail, ConditionalWrites::Unchecked));
    // The endpoint gains a trailing "/": servers answer 403 or 404, or a non-collection (`Protocol`).
    EXPECT_FALSE(refused);
    // The refused check must not have replaced or removed the file it was pointed at.
    EXPECT_EQ(body_of("plain"), "x");

    auto missing = DavClient::create(DavOptions::create(*parse_endpoint_with(server.base_url() + "new/", LoopbackHttp::Allowed)));
    // With `MissingCollection::Fail` the check reports the missing collection and does not create
    // it, so the next call still starts from a missing one.
    EXPECT_EQ(block_on(missing.check_server(MissingCollection::Fail, ConditionalWrites::Unchecked)).error().status(),
              404);
    // nginx then fails on "If-None-Match: *", but only after making the collection.
    auto created = block_on(missing.check_server(MissingCollection::Create, ConditionalWrites::Unchecked));
    EXPECT_EQ(created.has_value(), GetParam() != ServerKind::Nginx);
    // Holds for all three servers, including nginx, where `created` is an error: a failed check
    // with `MissingCollection::Create` can still leave the new collection behind.
    EXPECT_TRUE(block_on(missing.check_collection()));
}

// Keeps a download in memory and never reports a write error, so a failed download in these tests
// comes from the client or the server, not from the sink.
struct StringSink final : DavSink {
    std::string written;
    std::expected<void, std::error_code> write_all(std::span<const std::uint8_t> bytes) override {
        // Appends, because a body may arrive in several pieces and each one is a separate call.
        written.append(bytes.begin(), bytes.end());
        return {};
    }
};

TEST_P(DavClientPeer, DownloadStreamsWithinItsLimit) {
    ASSERT_TRUE(block_on(client.put("ten", bytes("0123456789"), Precondition::none())));
    StringSink whole;
    // The limit is inclusive: ten bytes pass a limit of 10. Under a limit of 9 the same file is
    // refused before its first byte reaches the sink.
    EXPECT_TRUE(block_on(client.download("ten", whole, 10)));
    EXPECT_EQ(whole.written, "0123456789");

    StringSink small;
    EXPECT_EQ(block_on(client.download("ten", small, 9)).error(), DavError(dav_error::Limit{}));
    EXPECT_EQ(small.written, "");

    StringSink missing;
    // An error status is reported as such. The body of the 404 answer is not taken for the file.
    EXPECT_EQ(block_on(client.download("none", missing, 10)).error().status(), 404);
}

INSTANTIATE_TEST_SUITE_P(Servers, DavClientPeer,
                         ::testing::Values(ServerKind::Lighttpd, ServerKind::Apache, ServerKind::Nginx),
                         [](const auto& info) { return std::string(testing::server_name(info.param)); });

// The URL must be one that `parse_endpoint_with` accepts, as the result is dereferenced without a
// check. Plain http to the loopback address is allowed because the test servers and proxies listen
// there.
DavClient client_for(const std::string& url) {
    return DavClient::create(DavOptions::create(*parse_endpoint_with(url, LoopbackHttp::Allowed)));
}

// A server that answers another depth than the one asked for lists what the
// request did not ask for: anything but the collection at depth 0, anything
// deeper than its members at depth 1, is refused.
TEST(DavClientMembership, ResourcesBeyondTheDepthAskedForAreRefused) {
    testing::DavServer server(ServerKind::Apache);
    // Sets up the tree by talking to the server itself. Only the listings under test go through a
    // proxy, so the altered depth can't affect the setup.
    auto direct = client_for(server.base_url());
    ASSERT_TRUE(block_on(direct.mkcol("flat/")));
    ASSERT_TRUE(block_on(direct.put("flat/a.json", bytes("{}"), Precondition::none())));
    ASSERT_TRUE(block_on(direct.mkcol("deep/")));
    ASSERT_TRUE(block_on(direct.mkcol("deep/inner/")));
    ASSERT_TRUE(block_on(direct.put("deep/inner/b.json", bytes("{}"), Precondition::none())));
    struct Case {
        const char* name;
        const char* answered_depth;
        const char* path;
        PropfindDepth asked;
        // Empty when the listing must succeed, otherwise the exact error expected.
        std::optional<DavError> refusal;
    };
    // "flat/" holds one file and nothing below it, so even an "infinity" answer contains only the
    // collection and its member and passes at depth 1. "deep/" also holds "inner/b.json", two
    // levels down, and that one entry makes the whole listing fail. The refusal depends on what is
    // listed, not on the depth the server used.
    const Case cases[] = {
        {"a member at depth 0", "1", "flat/", PropfindDepth::Resource, DavError(dav_error::UnsafeHref{})},
        {"members at depth 1, only one level down", "infinity", "flat/", PropfindDepth::Members, std::nullopt},
        {"a member two levels down at depth 1", "infinity", "deep/", PropfindDepth::Members, DavError(dav_error::UnsafeHref{})},
        {"the collection alone at depth 0", "0", "deep/", PropfindDepth::Resource, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaultProxyOptions careless;
        careless.latency = std::chrono::milliseconds(0);
        careless.depth = c.answered_depth;
        // The proxy is made anew for each row, since its options are given at construction, while
        // the server and its files are shared by all rows.
        FaultProxy proxy(server.base_url(), careless);
        auto listed = block_on(client_for(proxy.base_url()).propfind(c.path, c.asked));
        if (c.refusal) {
            ASSERT_FALSE(listed);
            EXPECT_EQ(listed.error(), *c.refusal) << listed.error().debug_string();
        } else {
            EXPECT_TRUE(listed) << listed.error().debug_string();
        }
    }
}

// The download trusts a Content-Length only as a number, refuses a body
// that disagrees with it, and refuses a body announced too large before
// writing any of it.
TEST(DavClientDownload, TheAnnouncedLengthIsCheckedAgainstTheLimitAndTheBody) {
    testing::DavServer server(ServerKind::Lighttpd);
    auto direct = client_for(server.base_url());
    ASSERT_TRUE(block_on(direct.put("nine", bytes("012345678"), Precondition::none())));
    struct Case {
        const char* announced;
        std::optional<DavError> refusal;
        // What the sink holds afterwards, also for a refused download. A caller can't take bytes
        // in the sink as proof of success and has to look at the result.
        std::string written;
    };
    // The file has nine bytes. "+9" still reads as 9 and passes. With "10" the body ends one byte
    // short, and with "8" it runs one byte over. Both are found out only while the body arrives,
    // so all nine bytes are already written. "9x" is not a number and is refused before anything
    // is written.
    const Case cases[] = {
        {"9", std::nullopt, "012345678"},
        {"+9", std::nullopt, "012345678"},
        {"10", DavError(dav_error::Protocol{}), "012345678"},
        {"8", DavError(dav_error::Protocol{}), "012345678"},
        {"9x", DavError(dav_error::Protocol{}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.announced);
        FaultProxyOptions careless;
        careless.latency = std::chrono::milliseconds(0);
        careless.announced_length = c.announced;
        FaultProxy proxy(server.base_url(), careless);
        StringSink sink;
        // The limit of 100 is far above every length in the table, so no row can fail with `Limit`
        // and each refusal comes from the announced length itself.
        auto downloaded = block_on(client_for(proxy.base_url()).download("nine", sink, 100));
        if (c.refusal) {
            ASSERT_FALSE(downloaded);
            EXPECT_EQ(downloaded.error(), *c.refusal) << downloaded.error().debug_string();
        } else {
            EXPECT_TRUE(downloaded) << downloaded.error().debug_string();
        }
        EXPECT_EQ(sink.written, c.written);
    }

    // Larger than the chunks it arrives in: refused by its announced length
    // alone, nothing of it is written.
    const std::string large(300'000, 'x');
    ASSERT_TRUE(block_on(direct.put("large", bytes(large), Precondition::none())));
    StringSink refused;
    // One byte under the size, 299,999 against 300,000. Without the early check, the first chunks
    // would be written before the limit was reached.
    EXPECT_EQ(block_on(direct.download("large", refused, large.size() - 1)).error(), DavError(dav_error::Limit{}));
    EXPECT_EQ(refused.written.size(), 0u);
    StringSink whole;
    // The same file passes when the limit equals its size, so the boundary is inclusive for bodies
    // of several chunks too.
    EXPECT_TRUE(block_on(direct.download("large", whole, large.size())));
    EXPECT_EQ(whole.written.size(), large.size());
}

TEST(DavClientApacheTimeTags, ConnectionTestWaitsOutTheWeakTagJustAfterAWrite) {
    // Tags built from modification time and size are weak just after a write, which forces the
    // check to read its probe again.
    testing::DavServer server(ServerKind::Apache, {.authority = nullptr, .user = std::nullopt, .apache_tags = testing::ApacheTags::MTimeSize});
    auto client = DavClient::create(DavOptions::create(*parse_endpoint_with(server.base_url(), LoopbackHttp::Allowed)));
    auto result = block_on(client.check_server(MissingCollection::Fail, ConditionalWrites::Checked));
    EXPECT_TRUE(result) << result.error().debug_string();
    // Counts the reads of the probe in the server's record of requests. At least two are required
    // and no exact number, because how many it takes depends on timing.
    std::size_t probe_reads = 0;
    for (const auto& request : server.requests())
        if (request.starts_with("GET ") && request.ends_with("/probe")) ++probe_reads;
    EXPECT_GE(probe_reads, 2u) << "the probe, tagged weakly just after its write, is read again";
}

TEST(DavClientUnreachable, ConnectionFailureIsATransportError) {
    const kuv::testing::ReservedLoopbackPort nobody_listens;
    auto options = DavOptions::create(*parse_endpoint_with(
        fmt::format("http://127.0.0.1:{}/dav/", nobody_listens.port()), LoopbackHttp::Allowed));
    options.policy.retry_base = std::chrono::milliseconds(10);
    auto client = DavClient::create(std::move(options));
    auto put = block_on(client.put("a", bytes("x"), Precondition::none()));
    ASSERT_FALSE(put);
    // Even a refused connection leaves a put at `MayHaveApplied`, while a get in the same
    // situation is `NotSent`. Code that decides whether to repeat a write must not read this
    // outcome as proof that the server received it.
    EXPECT_EQ(put.error(), DavError(dav_error::Transport{http::error::Connect{}, DavOutcome::MayHaveApplied}));
    auto get = block_on(client.get("a"));
    ASSERT_FALSE(get);
    EXPECT_EQ(get.error(), DavError(dav_error::Transport{http::error::Connect{}, DavOutcome::NotSent}));
    // A network problem, not a server without WebDAV.
    auto check = block_on(client.check_server(MissingCollection::Fail, ConditionalWrites::Checked));
    ASSERT_FALSE(check);
    // Only the kind of error is compared, since this check is about telling an unreachable server
    // from one that fails the WebDAV test.
    EXPECT_TRUE(check.error().is<dav_error::Transport>());
}

}  // namespace
}  // namespace kuv::webdav
