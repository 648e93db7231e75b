/*
 * Checks creating, trashing and restoring groups and lists through the organize actions, against
 * the rows shown, the stored documents and the name field. Each action changes the scene, from
 * which rows() derives the list afresh on every call, so no test keeps rows across a change. A
 * change that cannot be stored must leave both the rows and the typed name as they were.
 */
#include "scene_fixture.hpp"

#include "organize/organize_actions.hpp"

#include <gmock/gmock.h>

namespace ostrel::fixtures {
namespace {

using ::testing::ElementsAre;

class OrganizeTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        name.emplace(kuv::with_owner(owner, [] { return kuv::create_signal(kuv::current_owner(), std::string()); }));
    }
    std::vector<organize::SectionRow> rows(DocumentKind kind) const {
        return scene->documents.with_untracked([&](const SharedDocuments& documents) { return organize::section_rows(documents, kind); });
    }
    // Optional because the signal is created in SetUp, under the fixture's owner.
    std::optional<kuv::Signal<std::string>> name;
};

TEST_F(OrganizeTest, ANewContainerGetsTheTrimmedNameAndEmptiesTheField) {
    for (const DocumentKind kind : {DocumentKind::Group, DocumentKind::List}) {
        SCOPED_TRACE(kind_name(kind));
        name->set("  Home projects \t");
        organize::create_collection(*name, *scene, kind);
        EXPECT_EQ(name->get_untracked(), "");
        // Rows are filtered by kind, so the second pass finds one list even though the group of
        // the first pass is still there.
        const auto made = rows(kind);
        ASSERT_EQ(made.size(), 1u);
        const Document stored = stored_documents().at(made.front().id);
        EXPECT_EQ(stored.kind, kind);
        EXPECT_EQ(stored.get("title"), "Home projects");
        EXPECT_EQ(stored.get("parent"), "");
    }
}

TEST_F(OrganizeTest, ABlankNameCreatesNothing) {
    name->set(" \t ");
    organize::create_collection(*name, *scene, DocumentKind::List);
    EXPECT_TRUE(rows(DocumentKind::List).empty());
    EXPECT_TRUE(stored_documents().empty());
    // The field is emptied only by a successful creation, so even blanks stay as typed.
    EXPECT_EQ(name->get_untracked(), " \t ");
}

TEST_F(OrganizeTest, TrashedRowsGoBelowAndRestoreBackAmongTheOthers) {
    std::vector<std::string> ids;
    for (const char* title : {"A", "B", "C"}) ids.push_back(create_in("inbox", DocumentKind::List, title));
    // Rows of equal trash state are ordered by id, not by title or creation, so sorting the ids
    // gives the expected order.
    std::ranges::sort(ids);
    create_in("inbox", DocumentKind::Group, "Not a list");

    organize::toggle_trash(*scene, rows(DocumentKind::List).front());
    EXPECT_THAT(rows(DocumentKind::List), ElementsAre(organize::SectionRow{false, ids[1]}, organize::SectionRow{false, ids[2]},
                                                      organize::SectionRow{true, ids[0]}));
    EXPECT_EQ(stored_documents().at(ids[0]).get("trash"), "1") << "moved to the trash, not deleted";

    // The trashed list is now the last row; restoring it puts it back at the front, where its id
    // sorts.
    organize::toggle_trash(*scene, rows(DocumentKind::List).back());
    EXPECT_THAT(rows(DocumentKind::List), ElementsAre(organize::SectionRow{false, ids[0]}, organize::SectionRow{false, ids[1]},
                                                      organize::SectionRow{false, ids[2]}));
    EXPECT_EQ(stored_documents().at(ids[0]).get("trash"), "0");
}

TEST_F(OrganizeTest, AFailedChangeKeepsTheTypedNameAndTheStoredContainer) {
    const std::string list = create_in("inbox", DocumentKind::List, "Chores");
    // SQLite now refuses writes but still answers reads, so the actions fail at storing.
    exec("PRAGMA query_only=1");

    name->set("Garden");
    organize::create_collection(*name, *scene, DocumentKind::Group);
    EXPECT_EQ(name->get_untracked(), "Garden") << "what was typed stays for another try";
    EXPECT_TRUE(rows(DocumentKind::Group).empty());

    organize::toggle_trash(*scene, rows(DocumentKind::List).front());
    EXPECT_EQ(scene->error.get_untracked(), edit_failed_text);
    EXPECT_THAT(rows(DocumentKind::List), ElementsAre(organize::SectionRow{false, list}));

    exec("PRAGMA query_only=0");
    // Empty means the trash field was never written; a restored container would read "0".
    EXPECT_EQ(stored_documents().at(list).get("trash"), "");
}

} // namespace
} // namespace ostrel::fixtures
