// The launcher shortcuts: the entries the launcher and the desktop entry
// offer, and the URLs the workspace's scene claims.
#include "scene_fixture.hpp"

#include <ostrel/views/workspace.hpp>

#include <kuv/nav/incoming.hpp>
#include <kuv/nav/shortcuts.hpp>
#include <kuv/reactive/owner.hpp>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

using namespace fixtures;

// The tests share the scene and owner of SceneTest; what no claim takes ends up in
// kuv::pending_link, which is reached through free functions and so is not part of the scene.
class LauncherShortcutsTest : public SceneTest {
protected:
    // Hands the URL in as the desktop's open request does and drains it.
    void open_url(std::string_view url) {
        kuv::urls::post_url(url);
        kuv::urls::drain_urls();
    }

    // Empties the pending link first, so a URL that went unclaimed in one test is not read as the
    // route of the next.
    void TearDown() override {
        (void)kuv::pending_link::take();
        SceneTest::TearDown();
    }
};

TEST_F(LauncherShortcutsTest, TheLauncherOffersNewTaskAndNewNote) {
    std::vector<std::pair<std::string, std::string>> offered;
    for (const auto& entry : kuv::shortcuts::launcher_entries()) {
        // Both the item and its id can be absent, so this stops the test before the lines below
        // dereference them.
        ASSERT_TRUE(entry.item() && entry.item()->id);
        offered.emplace_back(entry.item()->title, *entry.item()->id);
    }
    EXPECT_EQ(offered, (std::vector<std::pair<std::string, std::string>>{
                           {"New task", "shortcut:ostrel://new-task"}, {"New note", "shortcut:ostrel://new-note"}}));
}

TEST_F(LauncherShortcutsTest, EachShortcutUrlCreatesAnUntitledItemOfItsKindAndSelectsIt) {
    kuv::with_owner(owner, [&] { install_launcher_urls(*scene); });
    struct Case {
        std::string url;
        DocumentKind kind;
    };
    for (const auto& [url, kind] : std::vector<Case>{{"ostrel://new-task", DocumentKind::Task},
                                                     {"ostrel://new-note", DocumentKind::Note}}) {
        SCOPED_TRACE(url);
        // The count is taken anew for each URL because the documents add up: the task takes it
        // from 0 to 1, the note from 1 to 2.
        const auto before = scene->documents.get_untracked().size();
        open_url(url);
        EXPECT_EQ(scene->documents.get_untracked().size(), before + 1);
        const auto selected = scene->selection.get_untracked();
        ASSERT_TRUE(selected);
        const Document created = held(*selected);
        EXPECT_EQ(created.kind, kind);
        EXPECT_EQ(created.get("title"), "");
        EXPECT_EQ(stored_documents().at(*selected), created);
        EXPECT_FALSE(kuv::pending_link::peek()) << "a claimed URL is no route";
    }
}

TEST_F(LauncherShortcutsTest, OtherUrlsAndAWorkspaceThatIsGoneClaimNothing) {
    // A child owner stands in for the workspace, so it can be disposed while the fixture's owner
    // and scene live on.
    const kuv::Owner workspace = kuv::with_owner(owner, [] { return kuv::create_owner(); });
    kuv::with_owner(workspace, [&] { install_launcher_urls(*scene); });

    open_url("ostrel://new-list");
    // take() also clears the link, so the last check can only see the second URL. The route is the
    // URL without its scheme.
    EXPECT_EQ(kuv::pending_link::take(), "new-list");

    // The claim ends with its owner: new-task, claimed while the workspace lived, now creates
    // nothing and stays behind as a route.
    kuv::dispose_owner(workspace);
    open_url("ostrel://new-task");
    EXPECT_TRUE(scene->documents.get_untracked().empty());
    EXPECT_EQ(kuv::pending_link::take(), "new-task");
}

} // namespace
} // namespace ostrel
