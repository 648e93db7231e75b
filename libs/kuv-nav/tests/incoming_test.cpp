/*
 * Checks how URLs and documents get into the program. A posted URL waits in an inbox until a drain
 * offers it to the handlers; one that nobody claims becomes the pending link, which the main loop
 * later navigates to. Documents wait in a similar way until a handler is set. The fixture's tests
 * drain by hand on a fresh thread, while tests that need an untouched process run their body in a
 * child.
 */
#include <kuv/tree/testing/glib_loop.hpp>

#include <kuv/nav/incoming.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/reactive/poster.hpp>
#include <kuv/testing/fresh_thread.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>

#include <fstream>

namespace kuv {
namespace {

using kuv::testing::TempDir;

// The inboxes and the link are process-wide: each test leaves them empty.
struct IncomingTest : ::testing::Test {
    void SetUp() override { (void)pending_link::take(); }
    void TearDown() override {
        // The drain comes first because an unclaimed URL left in the inbox becomes the pending
        // link, which the next line then takes.
        urls::drain_urls();
        (void)pending_link::take();
    }
};

TEST_F(IncomingTest, UnclaimedUrlsBecomeThePendingLinkWithoutTheirScheme) {
    kuv::testing::on_fresh_thread([] {
        struct Case {
            std::string_view url;
            std::optional<std::string> link;
        };
        // The rows share one pending link and build on each other: the last two URLs set nothing,
        // so the link from the second row is still expected. That link keeps its scheme because it
        // has no "://".
        const Case cases[] = {
            {"ostrel://notes/12", "notes/12"},
            {"mailto:someone@example.org", "mailto:someone@example.org"},
            {"ostrel://", "mailto:someone@example.org"},  // nothing after the separator: unchanged
            {"", "mailto:someone@example.org"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.url);
            urls::post_url(c.url);
            urls::drain_urls();
            EXPECT_EQ(pending_link::peek(), c.link);
        }
    });
}

TEST_F(IncomingTest, HandlersAreAskedNewestFirstUntilOneClaims) {
    kuv::testing::on_fresh_thread([] {
        std::vector<std::string> asked;
        auto handler = [&](std::string name, bool claims) {
            return std::make_shared<const std::function<bool(std::string_view)>>([&asked, name, claims](std::string_view) {
                asked.push_back(name);
                return claims;
            });
        };
        // "first" would claim the URL but is registered earlier, so it must be asked after
        // "second" has declined.
        urls::add_handler(handler("first", true));
        urls::add_handler(handler("second", false));
        urls::post_url("ostrel://x");
        urls::drain_urls();
        EXPECT_EQ(asked, (std::vector<std::string>{"second", "first"}));
        // A claimed URL does not become the pending link.
        EXPECT_EQ(pending_link::peek(), std::nullopt);
    });
}

// The hook is a plain function pointer without captures, so the count lives in a global.
int g_hook_calls = 0;
void note_link() { ++g_hook_calls; }

TEST(IncomingQueueing, UrlsWaitForTheMainLoopAndAreDrainedThere) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no poster installed yet
    // The child reports through its exit code, so the conditions are gathered in `ok`. Waiting for
    // "later" shows that the URLs were drained in posting order, since the last one posted is the
    // link that remains.
    EXPECT_EXIT(
        {
            bool ok = !main_poster_installed();
            urls::post_url("ostrel://early");
            ok = ok && !pending_link::peek();  // queued, nobody woken
            kuv::testing::install_glib_posters();
            urls::post_url("ostrel://late");
            urls::post_url("ostrel://later");
            // The first posted drain takes every queued URL in order.
            ok = ok && kuv::testing::run_loop_until([] { return pending_link::peek() == "later"; });
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A URL that no handler claims reaches the running program: the link is
// taken on a later turn of the main loop and navigated to.
TEST(IncomingQueueing, AnUnclaimedUrlIsNavigatedToOnTheMainLoop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: the hook is set once per process
    // The host starts with nothing shown and accepts just "notes" and the empty segment, so the
    // route can become "notes" only by navigating to the link. Exit code 0 also requires that the
    // link has been taken by then.
    EXPECT_EXIT(
        {
            kuv::testing::install_glib_posters();
            std::string shown;
            NavHost host;
            host.navigate = [&shown](const std::string& segment) {
                if (segment != "notes" && !segment.empty()) return false;
                shown = segment;
                return true;
            };
            host.back = [] { return false; };
            host.current_segment = [&shown] { return shown; };
            host.push = [](const std::string&) { return false; };
            host.path = [&shown] { return shown.empty() ? std::vector<std::string>{} : std::vector<std::string>{shown}; };
            host.priority = [] { return std::uint64_t{0}; };
            host.is_enabled = [] { return true; };
            nav::register_host(std::move(host));
            urls::post_url("ostrel://notes");
            const bool navigated = kuv::testing::run_loop_until([&] { return nav::current_route() == "notes"; });
            std::_Exit(navigated && !pending_link::peek() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PendingLink, TheFirstHookStaysAndRunsOnEverySet) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the hook is set once per process
    // The second hook would end the child with code 3 if it replaced the first. Three links are
    // set but the empty one does not run the hook, so the count is 2, and take returns "b" and
    // leaves nothing behind.
    EXPECT_EXIT(
        {
            pending_link::set_notify_hook(&note_link);
            pending_link::set_notify_hook(+[] { std::_Exit(3); });
            pending_link::set("a");
            pending_link::set("");
            pending_link::set("b");
            const bool ok = g_hook_calls == 2 && pending_link::take() == "b" && !pending_link::peek();
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CommandLine, TakesUrlsExistingFilesAndEverythingAfterOpenFiles) {
    TempDir dir;
    const auto existing = (dir.path() / "note.txt").string();
    // The temporary stream closes at the end of the statement, so the file exists before the cases
    // run.
    std::ofstream(existing) << "x";
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> taken;
    };
    // Without an opening flag just the existing file is taken; the missing path, the option, the
    // empty string and the directory are dropped. After such a flag, arguments are taken even if
    // they look like options or name no file, but a further flag of this kind is left out.
    const Case cases[] = {
        {{existing, (dir.path() / "missing").string(), "-v", "", dir.path().string()}, {existing}},
        {{"--kuv-open-files", "-x", "/no/such/file"}, {"-x", "/no/such/file"}},
        {{"--kuv-open-url", "-weird", "ostrel://n/1", "--kuv-open-file"}, {"-weird", "ostrel://n/1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        EXPECT_EQ(documents::documents_from_arguments(c.arguments), c.taken);
    }
    (void)documents::command_line_documents();
    // The call above used up whatever the command line held, so this one must be empty however the
    // test program was started.
    EXPECT_TRUE(documents::command_line_documents().empty());
}

TEST_F(IncomingTest, PostedDocumentsSplitUrlsFromPathsAndWaitForAHandler) {
    kuv::testing::on_fresh_thread([] {
        // Just the mailto address goes to the URL inbox. The file URL stays with the paths,
        // "C:notes" counts as a path despite its colon, and the empty string is dropped.
        documents::post({"mailto:a@example.org", "file:///home/a/x", "/home/a/b.txt", "", "C:notes"});
        urls::drain_urls();
        EXPECT_EQ(pending_link::peek(), "mailto:a@example.org");
        documents::drain();  // no handler: the batch waits
        std::vector<std::vector<std::string>> batches;
        documents::set_handler(std::make_shared<const std::function<void(const std::vector<std::string>&)>>(
            [&](const std::vector<std::string>& paths) { batches.push_back(paths); }));
        documents::drain();
        // The waiting batch arrives in a single call, in the order it was posted.
        EXPECT_EQ(batches, (std::vector<std::vector<std::string>>{{"file:///home/a/x", "/home/a/b.txt", "C:notes"}}));
    });
}

} // namespace
} // namespace kuv
