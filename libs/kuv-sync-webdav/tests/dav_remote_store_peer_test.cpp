// The WebDAV remote store against real servers.
#include <kuv/webdav/testing/dav_server.hpp>
#include <kuv/webdav/testing/fault_proxy.hpp>

#include <kuv/async/thread_parker.hpp>
#include <kuv/sync-webdav/dav_remote_store.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>
#include <type_traits>

namespace kuv::sync {
namespace {

using webdav::testing::FaultProxy;
using webdav::testing::FaultProxyOptions;
using webdav::testing::ServerKind;
using webdav::testing::UploadDamage;

using async::block_on;

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Chunks are appended in the order they arrive, so comparing the text with the source also checks
// that a download delivers its pieces in order and without gaps.
struct StringSink final : ByteSink {
    std::string written;
    std::expected<void, std::error_code> write_all(std::span<const std::uint8_t> chunk) override {
        written.append(chunk.begin(), chunk.end());
        return {};
    }
};

// GoogleTest builds a new fixture for each test and parameter, so a test starts with its own
// server and leaves no files to the next one.
class DavRemoteStorePeer : public ::testing::TestWithParam<ServerKind> {
protected:
    DavRemoteStorePeer()
        : server(GetParam()),
          store(webdav::DavClient::create(webdav::DavOptions::create(
              *webdav::parse_endpoint_with(server.base_url(), webdav::LoopbackHttp::Allowed)))) {}

    // Must be declared before the store: members are initialised in declaration order, and the
    // store's endpoint is read from the running server's base_url.
    webdav::testing::DavServer server;
    DavRemoteStore store;
    std::vector<std::string> shard{"ostrel-v1", "a"};
    kuv::testing::TempDir dir;
};

TEST_P(DavRemoteStorePeer, CollectionsAreEnsuredAndListed) {
    // The empty path is the root. The next call names two levels of which neither exists yet, so
    // one call has to create "ostrel-v1" and then "a" within it.
    ASSERT_TRUE(block_on(store.ensure_collection({})));
    ASSERT_TRUE(block_on(store.ensure_collection(shard)));
    // Ensuring a collection that exists must succeed, because callers do so without looking first.
    auto again = block_on(store.ensure_collection(shard));
    EXPECT_TRUE(again) << static_cast<int>(again.error().class_);
    ASSERT_TRUE(block_on(store.put(shard, "a1.json", bytes("{}"))));

    auto entries = block_on(store.list_entries(shard));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].name, "a1.json");

    std::vector<std::string> root{"ostrel-v1"};
    auto names = block_on(store.list(root));
    ASSERT_TRUE(names);
    // The trailing slash marks a member collection; a file such as a1.json is listed without one.
    EXPECT_EQ(*names, std::vector<std::string>{"a/"});

    std::vector<std::string> through_file{"ostrel-v1", "a", "a1.json"};
    auto refused = block_on(store.ensure_collection(through_file));
    ASSERT_FALSE(refused);
    // The exact class is left open, but a file standing where a collection is wanted must not look
    // like a passing outage, which would invite pointless retries.
    EXPECT_NE(refused.error().class_, SyncErrorClass::Unavailable);
}

TEST_P(DavRemoteStorePeer, ReadsAndConditionalWrites) {
    if (GetParam() == ServerKind::Nginx) GTEST_SKIP() << "nginx ignores preconditions; the connection test refuses it";
    ASSERT_TRUE(block_on(store.ensure_collection(shard)));
    // The outer dereference takes the value out of the expected, so these lines also require that
    // a missing file is a result and not an error. Each method reports it in its own form: an
    // empty optional, Missing, or false.
    EXPECT_EQ(*block_on(store.get(shard, "none.json")), std::nullopt);
    EXPECT_EQ(*block_on(store.read(shard, "none.json")), std::nullopt);
    EXPECT_TRUE(std::holds_alternative<change_check::Missing>(*block_on(store.get_if_changed(shard, "none.json", {}))));
    EXPECT_EQ(*block_on(store.delete_file(shard, "none.json")), false);

    // The result tells whether the name was taken: false stores "1", then true leaves it in place
    // and drops "2". A write without an expected tag demands absence as well, so "3" is refused
    // and the get still finds "1".
    EXPECT_EQ(*block_on(store.put_if(shard, "d.json", bytes("1"))), false);
    EXPECT_EQ(*block_on(store.put_if(shard, "d.json", bytes("2"))), true);
    EXPECT_TRUE(std::holds_alternative<write_outcome::Refused>(*block_on(store.write(shard, "d.json", std::nullopt, bytes("3")))));
    EXPECT_EQ(*block_on(store.get(shard, "d.json")), bytes("1"));

    std::optional<RemoteFile> file;
    // Up to three reads are made, with a pause of 1100 ms after each failure, which carries the
    // file past the second in which its tag is weak. A failure other than Unsettled fails the
    // test.
    for (int attempt = 0; attempt < 3; ++attempt) {  // Apache: weak tags within the file's first second
        auto read = block_on(store.read(shard, "d.json"));
        if (read) {
            file = std::move(*read);
            break;
        }
        EXPECT_EQ(read.error().class_, SyncErrorClass::Unsettled);
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    }
    ASSERT_TRUE(file);
    EXPECT_EQ(file->body, bytes("1"));
    EXPECT_TRUE(std::holds_alternative<change_check::Unchanged>(*block_on(store.get_if_changed(shard, "d.json", file->etag))));
    auto written = block_on(store.write(shard, "d.json", file->etag, bytes("4")));
    // The variant is checked before std::get below, which would throw on Refused.
    ASSERT_TRUE(written && std::holds_alternative<write_outcome::Stored>(*written));
    // A tag the answer names is the one later reads and listings give the stored body.
    if (auto answered = std::get<write_outcome::Stored>(*written).etag) {
        auto listed = block_on(store.list_entries(shard));
        ASSERT_TRUE(listed && listed->size() == 1);
        EXPECT_EQ(listed->front().etag, answered);
    }
    // file->etag still names the body "1", while the server now holds "4". The stale tag therefore
    // makes the write of "5" fail its condition, and the same tag makes the check below return the
    // newer body.
    EXPECT_TRUE(std::holds_alternative<write_outcome::Refused>(*block_on(store.write(shard, "d.json", file->etag, bytes("5")))));
    auto changed = block_on(store.get_if_changed(shard, "d.json", file->etag));
    ASSERT_TRUE(std::holds_alternative<change_check::Changed>(*changed));
    EXPECT_EQ(std::get<change_check::Changed>(*changed).body, bytes("4"));
    EXPECT_EQ(*block_on(store.delete_file(shard, "d.json")), true);
}

TEST_P(DavRemoteStorePeer, UploadsAreVerifiedAndNeverReplace) {
    ASSERT_TRUE(block_on(store.ensure_collection(shard)));
    auto source = dir.path() / "source";
    // 20,000 bytes lie well below the limit of 1 << 20, which is 1,048,576, so the limit plays no
    // part in this upload.
    std::string content(20'000, 'x');
    std::ofstream(source, std::ios::binary) << content;

    std::vector<std::uint64_t> progress;
    // The callback holds a reference to the local vector. That is sound because block_on returns
    // after the operation has ended, while the vector is still alive.
    auto uploaded = block_on(store.upload_with_progress(shard, "big", source, 1 << 20,
                                                        [&](std::uint64_t sent) { progress.push_back(sent); }));
    ASSERT_TRUE(uploaded) << static_cast<int>(uploaded.error().class_);
    ASSERT_TRUE(std::holds_alternative<upload_outcome::Uploaded>(*uploaded));
    EXPECT_EQ(std::get<upload_outcome::Uploaded>(*uploaded).size, content.size());
    ASSERT_FALSE(progress.empty());
    // Progress starts with a report of 0 before any bytes are counted and ends at exactly 20,000;
    // the steps between are left open because they depend on how the body is split.
    EXPECT_EQ(progress.front(), 0u);
    EXPECT_EQ(progress.back(), content.size());

    StringSink sink;
    EXPECT_EQ(*block_on(store.download(shard, "big", sink, 1 << 20)), true);
    EXPECT_EQ(sink.written, content);

    // The temporary stream is closed at the end of this statement, so the new content is on disk
    // before the upload opens the file. Opening it also truncates the earlier 20,000 bytes.
    std::ofstream(source, std::ios::binary) << "other";
    // True means the name was taken. The source now differs from the stored file, so the download
    // that follows can show that nothing was replaced.
    EXPECT_EQ(*block_on(store.upload(shard, "big", source, 1 << 20)), true);
    StringSink unchanged;
    ASSERT_TRUE(block_on(store.download(shard, "big", unchanged, 1 << 20)));
    EXPECT_EQ(unchanged.written, content);
    // The source holds the 5 bytes of "other", which exceeds the limit of 2. The name "small" is
    // unused, so the refusal comes from the size and not from an existing file.
    EXPECT_EQ(block_on(store.upload(shard, "small", source, 2)).error().class_, SyncErrorClass::TooLarge);

    // No staging file is left behind.
    std::vector<std::string> transfers{"kuv-transfers-v1"};
    EXPECT_EQ(*block_on(store.list(transfers)), std::vector<std::string>{});
}

webdav::DavClient client_for(const std::string& url) {
    return webdav::DavClient::create(
        webdav::DavOptions::create(*webdav::parse_endpoint_with(url, webdav::LoopbackHttp::Allowed)));
}

// A proxy in front of the server that answers at once, otherwise as `options` say.
FaultProxyOptions careless(FaultProxyOptions options) {
    options.latency = std::chrono::milliseconds(0);
    return options;
}

// Counts log entries by their beginning and end. Callers pass the method with its trailing space
// and the file with its leading slash, so that longer words and names with the same ending do not
// match.
std::size_t requests_for(const webdav::testing::DavServer& server, std::string_view method, std::string_view file) {
    const auto requests = server.requests();
    return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), [&](const std::string& request) {
        return request.starts_with(method) && request.ends_with(file);
    }));
}

// A server that stores other content than it was sent: the upload reads the
// staging file back, finds the difference, never moves it to its name and
// deletes it.
TEST(DavRemoteStoreCareless, AnUploadThatDoesNotReadBackEqualIsAFaultAndLeavesNothing) {
    webdav::testing::DavServer server(ServerKind::Lighttpd);
    // This store bypasses the proxy. It prepares the collection and later looks at what the server
    // really holds, unaffected by the damage done on the way.
    DavRemoteStore direct(client_for(server.base_url()));
    const std::vector<std::string> shard{"ostrel-v1", "a"};
    ASSERT_TRUE(block_on(direct.ensure_collection(shard)));
    kuv::testing::TempDir dir;
    const auto source = dir.path() / "source";
    std::ofstream(source, std::ios::binary) << std::string(20'000, 'x');
    const std::vector<std::string> transfers{"kuv-transfers-v1"};
    // A changed byte keeps the length at 20,000, so comparing sizes would miss it; a dropped byte
    // leaves 19,999. Both must be found.
    for (const UploadDamage damage : {UploadDamage::LastByteChanged, UploadDamage::LastByteDropped}) {
        SCOPED_TRACE(damage == UploadDamage::LastByteChanged ? "a byte changed" : "one byte short");
        FaultProxy proxy(server.base_url(), careless({.upload_damage = damage}));
        DavRemoteStore store(client_for(proxy.base_url()));
        auto uploaded = block_on(store.upload(shard, "big", source, 1 << 20));
        ASSERT_FALSE(uploaded);
        EXPECT_EQ(uploaded.error().class_, SyncErrorClass::ProtocolFault);
        EXPECT_EQ(*block_on(direct.get(shard, "big")), std::nullopt) << "nothing under the name";
        EXPECT_EQ(*block_on(direct.list(transfers)), std::vector<std::string>{}) << "the staging file is deleted";
    }
}

// A 304 whose tag is not the one asked about proves nothing: the file is
// fetched again, once, without the condition.
TEST(DavRemoteStoreCareless, ANotModifiedWithAnotherTagIsFetchedAgainUnconditionally) {
    webdav::testing::DavServer server(ServerKind::Lighttpd);
    DavRemoteStore direct(client_for(server.base_url()));
    const std::vector<std::string> shard{"ostrel-v1", "a"};
    ASSERT_TRUE(block_on(direct.ensure_collection(shard)));
    ASSERT_TRUE(block_on(direct.put(shard, "d.json", bytes("1"))));
    auto file = block_on(direct.read(shard, "d.json"));
    ASSERT_TRUE(file && *file);
    // Shows first that the tag is good when asked about directly, so that the different result
    // below is due to the proxy alone.
    EXPECT_TRUE(std::holds_alternative<change_check::Unchanged>(*block_on(direct.get_if_changed(shard, "d.json", (*file)->etag))));

    // With its tags weakened, the proxy's answer no longer carries the strong tag that was asked
    // about, though the file has not changed.
    FaultProxy proxy(server.base_url(), careless({.weaken_tags = true}));
    DavRemoteStore store(client_for(proxy.base_url()));
    auto checked = block_on(store.get_if_changed(shard, "d.json", (*file)->etag));
    ASSERT_TRUE(checked);
    ASSERT_TRUE(std::holds_alternative<change_check::Changed>(*checked));
    EXPECT_EQ(std::get<change_check::Changed>(*checked).body, bytes("1"));
    EXPECT_EQ(std::get<change_check::Changed>(*checked).etag, std::nullopt) << "a weak tag is no tag";
    server.stop();  // lighttpd writes its log as it stops
    // The read, the direct check, then the proxied check and its repetition.
    EXPECT_EQ(requests_for(server, "GET ", "/d.json"), 4u);
}

// A read must come with a strong tag to write back against; a plain get
// does without.
TEST(DavRemoteStoreCareless, AReadWithoutATagIsAFault) {
    webdav::testing::DavServer server(ServerKind::Lighttpd);
    DavRemoteStore direct(client_for(server.base_url()));
    const std::vector<std::string> shard{"ostrel-v1", "a"};
    ASSERT_TRUE(block_on(direct.ensure_collection(shard)));
    ASSERT_TRUE(block_on(direct.put(shard, "d.json", bytes("1"))));
    FaultProxy proxy(server.base_url(), careless({.drop_tags = true}));
    DavRemoteStore store(client_for(proxy.base_url()));
    auto read = block_on(store.read(shard, "d.json"));
    ASSERT_FALSE(read);
    // The class is ProtocolFault and not Unsettled: a weak tag may become strong with time, but
    // waiting does not help when no tag is sent.
    EXPECT_EQ(read.error().class_, SyncErrorClass::ProtocolFault);
    EXPECT_EQ(*block_on(store.get(shard, "d.json")), bytes("1"));
}

// Apache answers a DELETE of which a part failed with a multistatus: here a
// folder below the collection that the server may not change.
TEST(DavRemoteStoreApacheMultistatus, ADeleteAnsweredWithAMultistatusIsAFault) {
    webdav::testing::DavServer server(ServerKind::Apache);
    DavRemoteStore store(client_for(server.base_url()));
    const std::vector<std::string> box{"ostrel-v1", "box"};
    ASSERT_TRUE(block_on(store.ensure_collection(box)));
    ASSERT_TRUE(block_on(store.put(box, "a.json", bytes("1"))));
    // The folder is made directly on the server's disk, because its permissions cannot be set
    // through the store.
    const auto sealed = server.collection_folder() / "ostrel-v1" / "box" / "sealed";
    std::filesystem::create_directory(sealed);
    std::ofstream(sealed / "kept.json") << "2";
    // Read and execute without write: on POSIX systems, removing an entry needs write permission
    // on the folder that holds it, so kept.json cannot be deleted.
    std::filesystem::permissions(sealed, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                             std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                             std::filesystem::perms::others_read | std::filesystem::perms::others_exec);

    const std::vector<std::string> root{"ostrel-v1"};
    auto deleted = block_on(store.delete_file(root, "box"));
    // Write permission is restored before the assertions, since a failed ASSERT returns at once
    // and would leave behind a folder that cannot be cleared away.
    std::filesystem::permissions(sealed, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    ASSERT_FALSE(deleted);
    EXPECT_EQ(deleted.error().class_, SyncErrorClass::ProtocolFault);
    // The class alone would not prove the case, because redirects and other protocol errors share
    // it. The source shows that the multistatus was recognised as Partial.
    const auto* cause = deleted.error().source.get<webdav::DavError>();
    ASSERT_TRUE(cause);
    EXPECT_TRUE(cause->is<webdav::dav_error::Partial>()) << cause->debug_string();
    EXPECT_TRUE(std::filesystem::exists(sealed / "kept.json"));
}

// Each TEST_P above runs once per server. The last argument names the runs after the servers
// instead of numbering them, so the names must be unique and valid as parts of a test name.
INSTANTIATE_TEST_SUITE_P(Servers, DavRemoteStorePeer,
                         ::testing::Values(ServerKind::Lighttpd, ServerKind::Apache, ServerKind::Nginx),
                         [](const auto& info) { return std::string(webdav::testing::server_name(info.param)); });

// The app password comes in as a secret; a plain string is no longer taken.
static_assert(std::is_invocable_v<decltype(&build_remote_store), std::string_view, std::string_view, Secret>);
// Holds only while Secret has no implicit conversion from std::string_view; adding one would let
// such a call compile and would stop the build here.
static_assert(!std::is_invocable_v<decltype(&build_remote_store), std::string_view, std::string_view, std::string_view>);

TEST(BuildRemoteStore, OnlyEncryptedEndpoints) {
    // Unlike the fixture, build_remote_store has no allowance for plain HTTP, so the endpoint is
    // refused as a Server problem.
    EXPECT_EQ(build_remote_store("http://dav.example.org/", "me", Secret::from_text("pw")).error(), SyncProblem::Server);
    auto store = build_remote_store("https://dav.example.org/me", "me", Secret::from_text("pw"));
    ASSERT_TRUE(store);
    // The id is the normalised endpoint: the path /me comes back as /me/, so both spellings
    // identify the same store.
    EXPECT_EQ((*store)->id(), "https://dav.example.org/me/");
}

TEST(DavRemoteStoreApacheTimeTags, AFileJustWrittenIsUnsettledUntilItsTagIsStrong) {
    // Selects entity tags made from modification time and size, the setting under which this test
    // expects a newly written file to have a weak tag at first.
    webdav::testing::DavServer server(ServerKind::Apache, {.authority = nullptr,
                                                           .user = std::nullopt,
                                                           .apache_tags = webdav::testing::ApacheTags::MTimeSize});
    DavRemoteStore store(webdav::DavClient::create(
        webdav::DavOptions::create(*webdav::parse_endpoint_with(server.base_url(), webdav::LoopbackHttp::Allowed))));
    const std::vector<std::string> shard{"ostrel-v1", "a"};
    ASSERT_TRUE(block_on(store.ensure_collection(shard)));
    // The read must come within the file's first second. A busy machine may
    // hold the test up past it; then another file is written.
    std::string name;
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Each attempt needs a new name: the write below demands absence, so a second write to the
        // same name would be refused.
        name = "d" + std::to_string(attempt) + ".json";
        // Taken before the write, so the measured time is at least the file's age when the read
        // ends.
        const auto writing = std::chrono::steady_clock::now();
        auto written = block_on(store.write(shard, name, std::nullopt, bytes("1")));
        ASSERT_TRUE(written && std::holds_alternative<write_outcome::Stored>(*written));
        EXPECT_EQ(std::get<write_outcome::Stored>(*written).etag, std::nullopt) << "Apache names no tag for a write";
        auto just_written = block_on(store.read(shard, name));
        // The result counts only below 900 ms, which leaves 100 ms of margin within the first
        // second. After 950 ms, for example, the tag may already be strong, so the attempt is
        // dropped whatever the read gave.
        if (std::chrono::steady_clock::now() - writing >= std::chrono::milliseconds(900)) continue;
        ASSERT_FALSE(just_written);
        EXPECT_EQ(just_written.error().class_, SyncErrorClass::Unsettled);
        break;
    }

    // Polls every 100 ms and goes on at the first success, so the usual wait is short; the 30
    // seconds only bound a run in which the tag does not become strong.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto read = block_on(store.read(shard, name));
    while (!read && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        read = block_on(store.read(shard, name));
    }
    // Two checks: the read succeeded, and it found a file. An empty optional would also have ended
    // the loop above.
    ASSERT_TRUE(read && *read);
    EXPECT_EQ((*read)->body, bytes("1"));
}

}  // namespace
}  // namespace kuv::sync
