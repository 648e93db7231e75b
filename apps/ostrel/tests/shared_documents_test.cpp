#include "test_ids.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

// An id among a few, so that documents put together share ids with each
// other and with the held ones.
std::string id_number(unsigned number) {
    char id[33];
    std::snprintf(id, sizeof id, "%032x", number);
    return id;
}

std::vector<std::pair<std::string, DocumentRef>> held_as_list(const SharedDocuments& documents) {
    std::vector<std::pair<std::string, DocumentRef>> held;
    for (const auto& [id, document] : documents) held.emplace_back(id, document);
    return held;
}

std::vector<std::pair<std::string, DocumentRef>> held_as_list(const std::map<std::string, DocumentRef>& documents) {
    return {documents.begin(), documents.end()};
}

// Many put at once are held as when put one by one, in their order: a
// later one with a held id replaces it, or leaves it when only the absent
// ones are put; the ids stay in order and the keys view the held versions.
TEST(SharedDocuments, PutTogetherHoldsWhatPuttingOneByOneHolds) {
    for (const bool replace : {true, false}) {
        SCOPED_TRACE(replace ? "put_all" : "put_all_if_absent");
        std::mt19937 random(replace ? 11U : 12U);
        SharedDocuments documents;
        std::map<std::string, DocumentRef> expected;
        for (int round = 0; round < 40; ++round) {
            std::vector<DocumentRef> together;
            const auto count = std::uniform_int_distribution<int>(0, 12)(random);
            for (int n = 0; n < count; ++n) {
                const std::string id = id_number(std::uniform_int_distribution<unsigned>(0, 40)(random));
                together.push_back(share(DocumentKind::Task, "round " + std::to_string(round), id));
                if (replace) expected[id] = together.back();
                else expected.try_emplace(id, together.back());
            }
            if (replace) documents.put_all(together);
            else documents.put_all_if_absent(together);
            ASSERT_EQ(held_as_list(documents), held_as_list(expected)) << "round " << round;
            expect_keys_view_held_ids(documents);
        }
        EXPECT_GT(documents.size(), 20u);
    }
}

TEST(SharedDocuments, FindsOnlyHeldIds) {
    SharedDocuments documents;
    documents.put_all({share(DocumentKind::Task, "two", id_number(2)), share(DocumentKind::Task, "four", id_number(4))});
    for (const unsigned number : {0U, 1U, 3U, 5U}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(documents.find(id_number(number)), documents.end());
        EXPECT_THROW((void)documents.at(id_number(number)), std::out_of_range);
    }
    EXPECT_EQ(documents.at(id_number(4))->get("title"), "four");
    documents.erase(id_number(3));
    documents.erase(id_number(2));
    EXPECT_EQ(held_as_list(documents).size(), 1u);
    EXPECT_EQ(documents.begin()->first, id_number(4));
}

} // namespace
} // namespace ostrel
