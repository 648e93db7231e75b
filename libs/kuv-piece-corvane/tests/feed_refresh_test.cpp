// One refresh of the feed against a scripted HTTPS server on loopback:
// conditional requests, the cache files, icons and their pruning.
#include <kuv/piece-corvane/feed_cache.hpp>
#include <kuv/piece-corvane/feed_client.hpp>

#include <kuv/async/thread_parker.hpp>
#include <kuv/part-http/testing/test_authority.hpp>
#include <kuv/testing/child_process.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace kuv::corvane;
using Json = nlohmann::json;

// The certificates are made once and shared by the suite, while each test gets its own server,
// site folder and cache. Tests steer the server by rewriting files in the site folder, which also
// works between two refreshes of one test.
class FeedRefresh : public ::testing::Test {
protected:
    static void SetUpTestSuite() { authority = new kuv::http::testing::TestAuthority; }
    // The exchange clears the static pointer as it deletes, so no dangling address is left.
    static void TearDownTestSuite() { delete std::exchange(authority, nullptr); }

    void SetUp() override {
        ASSERT_TRUE(authority->is_made()) << "openssl could not make the test certificates";
        // The table must exist before the first serve_feed or serve_icon, because current_routes
        // parses the file and parsing empty text throws.
        routes({});
        server.emplace(kuv::testing::ChildProcess::start(
            {"python3", KUV_FEED_PEER_SCRIPT, "--root", site.path().string(), "--cert",
             authority->server_certificate().string(), "--key", authority->server_key().string()}));
        // The server's first line of output is its port. Waiting for it keeps a test from sending
        // requests before the server is up.
        const auto port = server->read_line(std::chrono::seconds(30));
        ASSERT_TRUE(port) << "the feed server did not start";
        base = fmt::format("https://127.0.0.1:{}", *port);
        // The client is given the test authority's certificate, without which it would have no
        // reason to accept the server's.
        endpoint = {kuv::http::Client::builder().ca_file(authority->ca_file()).build(), base + "/api/v1/apps.json"};
    }

    void routes(const Json& table) { write(site.path() / "routes.json", table.dump()); }
    void serve_feed(const Json& document, std::string etag, int status = 200) {
        write(site.path() / "feed.json", document.dump());
        // Starts from the table in place, so feed and icon routes can be added in either order and
        // changing the feed keeps the icons. Calling routes directly replaces them all.
        Json table = current_routes();
        table["/api/v1/apps.json"] = {{"status", status}, {"file", "feed.json"}, {"etag", etag}};
        routes(table);
    }
    void serve_icon(const std::string& path, std::string_view bytes) {
        // The address contains slashes, so its hash serves as a flat file name. The route below
        // must use the same expression to point at this file.
        write(site.path() / ("icon" + std::to_string(std::hash<std::string>{}(path))), bytes);
        Json table = current_routes();
        table[path] = {{"file", "icon" + std::to_string(std::hash<std::string>{}(path))}};
        routes(table);
    }
    Json current_routes() { return Json::parse(read(site.path() / "routes.json")); }

    // The requests the server saw since the last call.
    std::vector<Json> requests() {
        std::vector<Json> seen;
        std::ifstream log(site.path() / "requests.log");
        for (std::string line; std::getline(log, line);) seen.push_back(Json::parse(line));
        // Removing the log is what makes each call start afresh. If no request was logged, there
        // is no file, the loop reads nothing and the list is empty.
        fs::remove(site.path() / "requests.log");
        return seen;
    }

    std::optional<AppsFeed> refresh(const AppsFeed& start) {
        // Blocks until the refresh is done. The running app's id, "dev.test.running", is separate
        // from KUV_APP_ID, "dev.test.app", which names the cache folder.
        return kuv::async::block_on(
            fetch_apps_feed("dev.test.running", std::make_shared<const AppsFeed>(start), endpoint).boxed());
    }

    Json app_with_icon(std::string token, const std::string& icon_path) {
        return {{"token", token}, {"name", {{"en", token}}}, {"page", "https://example.org/" + token},
                {"icon", base + icon_path}};
    }

    static void write(const fs::path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }
    // A missing file reads as empty text, so tests for absence use fs::exists instead.
    static std::string read(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    fs::path folder() const { return cache.path() / "dev.test.app" / "corvane"; }

    static inline kuv::http::testing::TestAuthority* authority = nullptr;
    kuv::testing::TempDir site;
    kuv::testing::TempDir cache;
    // The initialiser reads cache.path(), so `cache` has to be declared before this member.
    kuv::testing::ScopedEnv env{{"XDG_CACHE_HOME", cache.path().string()}, {"KUV_APP_ID", "dev.test.app"}};
    std::optional<kuv::testing::ChildProcess> server;
    std::string base;
    FeedEndpoint endpoint;
};

TEST_F(FeedRefresh, AFirstRefreshIsUnconditionalAndFillsTheCache) {
    const Json document = {{"schema", 1}, {"apps", {app_with_icon("a", "/icons/a.png")}}};
    serve_feed(document, "\"v1\"");
    serve_icon("/icons/a.png", "PNG-A");

    const auto fresh = refresh(AppsFeed{});
    ASSERT_TRUE(fresh);
    ASSERT_EQ(fresh->apps.size(), 1u);
    EXPECT_EQ(fresh->validators.etag, "\"v1\"");
    ASSERT_TRUE(fresh->icons.contains("a"));
    EXPECT_EQ(fresh->icons.at("a").bytes.size(), 5u);

    const auto seen = requests();
    // One request for the document, then one for the icon; index 0 below is therefore the
    // document.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0]["headers"].contains("if-none-match"));
    EXPECT_EQ(seen[0]["headers"]["user-agent"], "kuv-piece-corvane/0.1.2");
    EXPECT_EQ(seen[0]["headers"]["accept"], "application/json");
    EXPECT_EQ(read(folder() / "apps.json"), document.dump());
    // The second line is empty because the answer carried no modification date.
    EXPECT_EQ(read(folder() / "apps.validators"), "\"v1\"\n\n");
    EXPECT_EQ(read(icon_cache_path(folder(), base + "/icons/a.png")), "PNG-A");

    // The next start of the program finds it all in the cache.
    const AppsFeed loaded = load_apps_feed();
    // The comparison leaves validators out, which is why the tag is checked separately on the next
    // line.
    EXPECT_FALSE(AppsFeed::differs(loaded, *fresh));
    EXPECT_EQ(loaded.validators.etag, "\"v1\"");
}

TEST_F(FeedRefresh, NotModifiedKeepsTheFeedAndReusesIconsFromMemory) {
    serve_feed({{"schema", 1}, {"apps", {app_with_icon("a", "/icons/a.png")}}}, "\"v1\"");
    serve_icon("/icons/a.png", "PNG-A");
    const auto first = refresh(AppsFeed{});
    ASSERT_TRUE(first);
    // Called only to empty the log, so that the count below covers the second refresh alone.
    requests();

    const auto again = refresh(*first);
    ASSERT_TRUE(again);
    EXPECT_FALSE(AppsFeed::differs(*first, *again));
    // Compares addresses, not content: equal bytes fetched or read again would fail here.
    EXPECT_EQ(again->icons.at("a").bytes.data(), first->icons.at("a").bytes.data()) << "the same shared bytes";
    const auto seen = requests();
    ASSERT_EQ(seen.size(), 1u) << "no icon request";
    EXPECT_EQ(seen[0]["headers"]["if-none-match"], "\"v1\"");
}

TEST_F(FeedRefresh, AnEqualDocumentUnderANewTagStoresTheNewValidators) {
    const Json document = {{"schema", 1}, {"apps", {app_with_icon("a", "/icons/a.png")}}};
    serve_feed(document, "\"v1\"");
    serve_icon("/icons/a.png", "PNG-A");
    const auto first = refresh(AppsFeed{});
    ASSERT_TRUE(first);

    // The tag sent no longer matches, so the whole document comes again with equal content. Its
    // new tag must still be stored, or later refreshes would keep sending the old one.
    serve_feed(document, "\"v2\"");
    const auto again = refresh(*first);
    ASSERT_TRUE(again);
    EXPECT_FALSE(AppsFeed::differs(*first, *again));
    EXPECT_EQ(again->validators.etag, "\"v2\"");
    EXPECT_EQ(read(folder() / "apps.validators"), "\"v2\"\n\n");
}

// A 304 hands over the start feed's lists and writes no file, even when it
// names another tag: the cached validators stay those of the cached document.
TEST_F(FeedRefresh, ANotModifiedAnswerWritesNoFile) {
    serve_feed({{"schema", 1}, {"apps", Json::array()}}, "\"v1\"");
    const auto first = refresh(AppsFeed{});
    ASSERT_TRUE(first);
    ASSERT_EQ(read(folder() / "apps.validators"), "\"v1\"\n\n");

    Json table = current_routes();
    // Set by hand, since serve_feed would also attach a document to the route.
    table["/api/v1/apps.json"] = {{"status", 304}, {"etag", "\"v2\""}};
    routes(table);
    const auto again = refresh(*first);
    ASSERT_TRUE(again);
    EXPECT_FALSE(AppsFeed::differs(*first, *again));
    EXPECT_EQ(read(folder() / "apps.validators"), "\"v1\"\n\n");
}

TEST_F(FeedRefresh, FailuresHandNothingOverAndWriteNothing) {
    struct Case {
        const char* name;
        std::function<void()> serve;
    };
    // Each case starts from an empty feed and sets the feed's route itself, so none depends on the
    // one before. In the last one a 304 has no earlier document to refer to, so it counts as a
    // failure.
    const Case cases[] = {
        {"server error", [&] { serve_feed({{"schema", 1}, {"apps", Json::array()}}, "\"v\"", 500); }},
        {"not JSON",
         [&] {
             write(site.path() / "feed.json", "<html>");
             routes({{"/api/v1/apps.json", {{"file", "feed.json"}}}});
         }},
        {"too large",
         [&] {
             // One byte more than the limit allows.
             write(site.path() / "feed.json", std::string(feed_body_limit + 1, ' '));
             routes({{"/api/v1/apps.json", {{"file", "feed.json"}}}});
         }},
        {"304 to an unconditional request", [&] { routes({{"/api/v1/apps.json", {{"status", 304}}}}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.serve();
        EXPECT_FALSE(refresh(AppsFeed{}));
        // The cases share one cache folder, so this also shows that no earlier case has written
        // the file.
        EXPECT_FALSE(fs::exists(folder() / "apps.json"));
    }
}

TEST_F(FeedRefresh, AChangedIconAddressFetchesTheNewIconAndPrunesTheOld) {
    serve_feed({{"schema", 1}, {"apps", {app_with_icon("a", "/icons/a1.png")}}}, "\"v1\"");
    serve_icon("/icons/a1.png", "ONE");
    const auto first = refresh(AppsFeed{});
    ASSERT_TRUE(first);

    serve_feed({{"schema", 1}, {"apps", {app_with_icon("a", "/icons/a2.png")}}}, "\"v2\"");
    serve_icon("/icons/a2.png", "TWO");
    // Starts from the first feed, whose icon for the same token has another address, so the held
    // bytes cannot be reused.
    const auto second = refresh(*first);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->icons.at("a").url, base + "/icons/a2.png");
    EXPECT_FALSE(fs::exists(icon_cache_path(folder(), base + "/icons/a1.png")));
    EXPECT_TRUE(fs::exists(icon_cache_path(folder(), base + "/icons/a2.png")));

    // An icon that cannot be fetched keeps the token's previous one.
    serve_feed({{"schema", 1}, {"apps", {app_with_icon("a", "/icons/missing.png")}}}, "\"v3\"");
    // No route serves this icon. The refresh as a whole still succeeds, and the held icon keeps
    // its own old address, which is how the check below recognises it.
    const auto third = refresh(*second);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->icons.at("a").url, base + "/icons/a2.png");
}

TEST_F(FeedRefresh, TheRunningAppGetsNoIcon) {
    Json own = app_with_icon("running", "/icons/own.png");
    // This store id equals the id that refresh passes as the running app, and that is what marks
    // the entry as the program itself.
    own["android"] = {{"store", "https://play.example/own"}, {"id", "dev.test.running"}};
    serve_feed({{"schema", 1}, {"apps", {own}}}, "\"v1\"");
    serve_icon("/icons/own.png", "OWN");
    const auto fresh = refresh(AppsFeed{});
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->icons.empty());
    // Only the document was requested: the icon is not even asked for, although a route for it
    // exists.
    EXPECT_EQ(requests().size(), 1u);
}

}  // namespace
