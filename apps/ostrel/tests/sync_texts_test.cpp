// The sync texts, resolved from the planner's catalog.
#include <ostrel/planner_catalog.hpp>
#include <ostrel/sync/sync_texts.hpp>

#include <kuv/localization/localizer.hpp>
#include <kuv/localization/lookup.hpp>
#include <kuv/localization/pseudo.hpp>
#include <kuv/testing/fresh_thread.hpp>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

using kuv::sync::SyncProblem;

// Expected messages are spelled out in full, so rewording one in the English catalog fails here
// until the matching row is changed too.
TEST(SyncTexts, EveryProblemHasItsEnglishMessage) {
    kuv::testing::on_fresh_thread([] {
        // Each test installs the English catalog before it resolves anything, so neither depends
        // on the other having run first.
        kuv::localization::install_app_catalogs("en", planner_catalog());
        // A problem is checked only if it has a row here; the loop cannot notice an absent one, so
        // a new SyncProblem value needs its own row.
        const std::vector<std::pair<SyncProblem, std::string>> cases = {
            {SyncProblem::Storage, "Couldn’t open or update the planner database."},
            {SyncProblem::Invalid, "A document could not be verified. Your local copy is safe."},
            {SyncProblem::Access,
             "The server refused access. Check the username, app password, and collection permissions."},
            {SyncProblem::Network, "The server is unavailable. Local changes are saved and sync will retry."},
            {SyncProblem::Quota, "The server has run out of storage."},
            {SyncProblem::Server, "The server must support WebDAV, strong ETags, and conditional writes."},
            {SyncProblem::Credentials, "Enter a username and app password to connect this server."},
            {SyncProblem::Pending,
             "Some documents changed on the server a moment ago. They will sync on the next pass."},
            {SyncProblem::Certificate, "The server’s certificate could not be verified, so nothing was synced. "
                                       "Local changes are saved. Check the server’s certificate."},
        };
        for (const auto& [problem, text] : cases) {
            // All rows share one assertion, so the trace adds the message key to tell which
            // problem failed.
            SCOPED_TRACE(kuv::sync::sync_problem_message_key(problem));
            EXPECT_EQ(sync_problem_key(problem), text);
        }
        // These texts belong to no SyncProblem and are looked up directly by their catalog key.
        EXPECT_EQ(kuv::localization::localize("syncing"), "Syncing…");
        EXPECT_EQ(kuv::localization::localize("synced"), "Up to date");
        EXPECT_EQ(kuv::localization::localize("credential_reason"), "Read the app password for your planner server.");
    });
}

// The reason passed in is itself a catalog message, so this covers one localized text nested
// inside another.
TEST(SyncTexts, ServerProblemNamesTheServerBeforeTheReason) {
    kuv::testing::on_fresh_thread([] {
        kuv::localization::install_app_catalogs("en", planner_catalog());
        auto request = server_problem_text(sync_problem_key(SyncProblem::Network), "https://dav.example.org/me/");
        // An ASSERT, because the next lines index both arguments; on a mismatch it leaves the
        // lambda before they are read.
        ASSERT_EQ(request.args().size(), 2u);
        // The arguments are held as reason, then server, the reverse of their order in the
        // resolved line.
        EXPECT_EQ(request.args()[0].name, "reason");
        EXPECT_EQ(request.args()[1].name, "server");
        // Fluent isolates each placeable, so a right-to-left URL cannot reorder the line.
        const auto text = request.resolve();
        // U+2068 opens an isolate and U+2069 closes it: one pair surrounds the URL, another the
        // reason, and the dash stays outside both.
        EXPECT_EQ(text, "\u2068https://dav.example.org/me/\u2069 — \u2068The server is unavailable. Local changes are "
                        "saved and sync will retry.\u2069");
        // Stripping removes just those four marks, leaving the words, spaces and dash unchanged.
        EXPECT_EQ(kuv::localization::strip_isolation_marks(text),
                  "https://dav.example.org/me/ — The server is unavailable. Local changes are saved and sync will retry.");
    });
}

} // namespace
} // namespace ostrel
