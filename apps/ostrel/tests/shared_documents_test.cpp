#include "test_ids.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

namespace ostrel {
namespace {

using namespace fixtures;

DocumentRef share(DocumentKind kind, std::string_view title, const std::string& id = doc_id) {
    return std::make_shared<const Document>(titled(kind, title, id));
}

// The key must view the id inside the held version: once the version it
// replaced is released, a key left on the old id would dangle.
void expect_keys_view_held_ids(const SharedDocuments& documents) {
    for (const auto& [id, held] : documents) {
        EXPECT_EQ(id.data(), held->id.data()) << id;
        EXPECT_EQ(id.size(), held->id.size()) << id;
    }
}

TEST(SharedDocuments, KeysViewTheIdOfTheVersionHeld) {
    SharedDocuments documents;
    documents.put(share(DocumentKind::Task, "one"));
    documents.put(share(DocumentKind::Note, "other", other_id));
    // The replacement is the only holder of its version and of the new id.
    documents.put(share(DocumentKind::Task, "two"));
    expect_keys_view_held_ids(documents);
    ASSERT_EQ(documents.size(), 2u);
    ASSERT_TRUE(documents.contains(doc_id));
    EXPECT_EQ(documents.at(doc_id)->get("title"), "two");
    EXPECT_EQ(documents.begin()->first, doc_id);
    EXPECT_EQ(documents.find(other_id)->second->get("title"), "other");

    documents.erase(doc_id);
    EXPECT_FALSE(documents.contains(doc_id));
    EXPECT_EQ(documents.size(), 1u);
}

TEST(SharedDocuments, PutIfAbsentKeepsTheHeldVersion) {
    SharedDocuments documents;
    const DocumentRef first = share(DocumentKind::Task, "first");
    documents.put(first);
    documents.put_if_absent(share(DocumentKind::Task, "later"));
    documents.put_if_absent(share(DocumentKind::Note, "other", other_id));
    expect_keys_view_held_ids(documents);
    EXPECT_EQ(documents.at(doc_id), first);
    EXPECT_TRUE(documents.contains(other_id));
}

TEST(SharedDocuments, CopiesCompareByTheVersionsTheyHold) {
    SharedDocuments documents;
    documents.put(share(DocumentKind::Task, "one"));
    const SharedDocuments copy = documents;
    EXPECT_EQ(copy, documents);
    // An equal document shared anew is another version.
    documents.put(share(DocumentKind::Task, "one"));
    EXPECT_NE(copy, documents);
    expect_keys_view_held_ids(copy);
}

} // namespace
} // namespace ostrel
