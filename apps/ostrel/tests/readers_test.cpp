/*
 * Checks functions that read documents, title input included, on values built in memory, with
 * neither a window nor a database. The Membership fixture holds a list, a group and a trashed list
 * that items can name as their parent, and asks in_destination about an item once against the
 * plain map and once against the shared form. The remaining tests stand alone and cover the tags
 * of a document, the order of steps, and what a title takes from changed text. The current day is
 * passed in as a fixed string, so no result depends on the clock.
 */
#include "test_ids.hpp"

#include <ostrel/model/title_text.hpp>
#include <ostrel/navigation/destination.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace ostrel {
namespace {

using namespace fixtures;
using ::testing::ElementsAre;

// Each id is 32 characters long: 31 equal digits and a closing "a". The differing digits keep the
// three ids apart.
const std::string list_id = std::string(31, '1') + "a";
const std::string group_id = std::string(31, '2') + "a";
const std::string trashed_list_id = std::string(31, '3') + "a";
const std::string today = "2025-03-10";

class Membership : public ::testing::Test {
protected:
    // Keyed by document id. The items under test are not added here; the map supplies the
    // documents their parent fields may refer to.
    std::map<std::string, Document, std::less<>> documents;

    void SetUp() override {
        add(titled(DocumentKind::List, "list", list_id));
        add(titled(DocumentKind::Group, "group", group_id));
        // The trash field is set before add, because add stores a copy and a later change to this
        // local would not reach the map.
        Document trashed = titled(DocumentKind::List, "old", trashed_list_id);
        (void)trashed.set(actor_a, "trash", "1");
        add(trashed);
    }
    void add(const Document& doc) { documents.insert_or_assign(doc.id, doc); }

    static Document item(DocumentKind kind, std::vector<FieldEdit> edits) {
        Document doc = titled(kind, "item");
        // A refused edit fails the test and names the field, so a case cannot pass by testing an
        // item that lacks one of its values.
        for (const auto& edit : edits) EXPECT_TRUE(doc.set(actor_a, edit.name, edit.value)) << edit.name;
        return doc;
    }

    // The same documents shared, as the scene holds them: both forms must agree.
    SharedDocuments shared() const {
        SharedDocuments held;
        for (const auto& [id, doc] : documents) held.put(std::make_shared<const Document>(doc));
        return held;
    }

    // Collects the destinations in the order of the loop's list, so expected values must follow
    // that order too: "inbox" comes before "today", and an id comes last.
    std::vector<std::string> destinations_of(const Document& doc) const {
        const SharedDocuments held = shared();
        std::vector<std::string> found;
        // c_str() gives the two ids the same type as the literals, which the braced list needs for
        // its element type to be deduced.
        for (const std::string d : {"inbox", "today", "planned", "starred", "all", "notes", "completed", "trash",
                                    "tag:home", list_id.c_str(), group_id.c_str()}) {
            const bool in = in_destination(doc, Destination::parse(d), documents, today);
            // A disagreement between the two forms is reported here for the destination concerned,
            // while the returned list follows the map's answer.
            EXPECT_EQ(in_destination(doc, Destination::parse(d), held, today), in) << d;
            if (in) found.push_back(d);
        }
        return found;
    }
};

TEST_F(Membership, Table) {
    struct Case {
        const char* name;
        Document doc;
        std::vector<std::string> expected;
    };
    // With today at 2025-03-10, a due date of 2025-03-09 counts for both today and planned, but
    // 2025-03-11 for planned alone. A day of 2025-03-09 counts for neither. A live list as parent
    // takes the task out of the inbox; a group, an unknown id or a trashed list leaves it there.
    const std::vector<Case> cases = {
        {"plain task", item(DocumentKind::Task, {}), {"inbox", "all"}},
        {"trashed task is only in trash",
         item(DocumentKind::Task, {{"trash", "1"}, {"done", "1"}, {"star", "1"}, {"due", "2025-03-01"}}), {"trash"}},
        {"done task is only in completed", item(DocumentKind::Task, {{"done", "1"}, {"parent", list_id}}), {"completed"}},
        {"parent list", item(DocumentKind::Task, {{"parent", list_id}}), {"all", list_id}},
        {"parent group stays in inbox", item(DocumentKind::Task, {{"parent", group_id}}), {"inbox", "all", group_id}},
        {"parent unknown", item(DocumentKind::Task, {{"parent", other_id}}), {"inbox", "all"}},
        {"parent list trashed", item(DocumentKind::Task, {{"parent", trashed_list_id}}), {"inbox", "all"}},
        {"my day today", item(DocumentKind::Task, {{"day", today}}), {"inbox", "today", "all"}},
        {"due yesterday", item(DocumentKind::Task, {{"due", "2025-03-09"}}), {"inbox", "today", "planned", "all"}},
        {"due today", item(DocumentKind::Task, {{"due", today}}), {"inbox", "today", "planned", "all"}},
        {"due tomorrow", item(DocumentKind::Task, {{"due", "2025-03-11"}}), {"inbox", "planned", "all"}},
        {"other day, no due", item(DocumentKind::Task, {{"day", "2025-03-09"}}), {"inbox", "all"}},
        {"starred note", item(DocumentKind::Note, {{"star", "1"}}), {"inbox", "starred", "all", "notes"}},
        {"tag set", item(DocumentKind::Task, {{"tag:home", "1"}}), {"inbox", "all", "tag:home"}},
        {"tag cleared", item(DocumentKind::Task, {{"tag:home", "0"}}), {"inbox", "all"}},
        {"step is in nothing", item(DocumentKind::Step, {{"parent", list_id}}), {}},
        {"list is in nothing", item(DocumentKind::List, {{"parent", group_id}}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(destinations_of(c.doc), c.expected);
    }
    // A plain task belongs to "inbox" and "all", so a false answer here comes from the unknown
    // destination and not from the item.
    EXPECT_FALSE(in_destination(item(DocumentKind::Task, {}), Destination::parse("anything"), documents, today));
}

// Fields named just before and after the tags ("star", "title", "trash") are not tags.
TEST(DocumentTags, SetTagsInNameOrder) {
    Document doc = titled(DocumentKind::Task, "t");
    // The tags are set out of name order, home before alpha, so the expected result shows sorting.
    // The value "0" on errands keeps it out, and the names come back without their "tag:" prefix.
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"tag:home", "1"}, {"tag:errands", "0"}, {"tag:alpha", "1"}, {"star", "1"}, {"trash", "0"}}) {
        ASSERT_TRUE(doc.set(actor_a, name, value));
    }
    EXPECT_THAT(doc.tags(), ElementsAre("alpha", "home"));
}

TEST(CompareSteps, NumericThenById) {
    auto step = [](std::string id, std::string created) {
        Document doc = titled(DocumentKind::Step, "s", id);
        // The register is written straight into the fields instead of through set, so values such
        // as "x1" reach compare_steps unchecked.
        if (!created.empty()) doc.fields["created"] = Register{{{actor_a, 1}}, {{actor_a, created}}};
        return doc;
    };
    // Nine has the higher id and the lower number. Comparing ids, or comparing "10" and "9" as
    // text, would put ten first; comparing numbers puts nine first.
    const Document nine = step(std::string(32, '9'), "9");
    const Document ten = step(std::string(32, '1'), "10");
    const Document zero_b = step(std::string(32, 'b'), "0");
    const Document unreadable_a = step(std::string(32, 'a'), "x1");
    const Document plus = step(std::string(32, 'c'), "+");
    const Document signed_nine = step(std::string(32, '0'), "+9");
    // This is 2 to the power of 64, one more than an unsigned 64-bit integer can hold.
    const Document huge = step(std::string(32, 'd'), "18446744073709551616");

    EXPECT_TRUE(compare_steps(nine, ten));
    EXPECT_FALSE(compare_steps(ten, nine));
    EXPECT_TRUE(compare_steps(unreadable_a, zero_b)) << "unreadable counts as 0, then by id";
    EXPECT_TRUE(compare_steps(zero_b, plus));
    EXPECT_TRUE(compare_steps(huge, nine)) << "too large counts as 0";
    EXPECT_TRUE(compare_steps(signed_nine, nine)) << "+9 reads as 9, then by id";
    // A step does not come before itself, as a strict ordering for sorting requires.
    EXPECT_FALSE(compare_steps(nine, nine));
}


// What a title field takes of a change: the part put in, as one line
// without control characters (its line breaks and tabs as spaces), and no
// more of it than fits the limit.
TEST(TitleInput, TheChangeIsTakenAsOneLineWithinTheLimit) {
    // Two bytes short of the limit, so adding "abcd" keeps "ab" and reports a cut.
    const std::string full(max_title_bytes - 2, 'x');
    struct Case {
        const char* name;
        std::string shown, changed, taken;
        bool cut;
    };
    // The two-byte letter is dropped whole when one byte is left, since half of it would be
    // invalid UTF-8. For a letter typed at the front of a full title, the new letter gives way and
    // the old ending stays. The literal is split after \x07 because the following "c" would
    // otherwise be read as another hex digit.
    const std::vector<Case> cases = {
        {"a typed letter", "Milk", "Milks", "Milks", false},
        {"a paste of lines in the middle", "Buy  now", "Buy milk\nand eggs now", "Buy milk and eggs now", false},
        {"a paste of lines and a tab", "", "AA\nBB\tCC", "AA BB CC", false},
        {"control characters", "", "a\tb\x07" "c\x1b[0m", "a bc[0m", false},
        {"a paste ending in the letter the title ends in", "Alpha", "Alpha line\ne", "Alpha line e", false},
        {"a deletion", "Buy milk", "Buy", "Buy", false},
        {"a paste that passes the limit", full, full + "abcd", full + "ab", true},
        {"a letter of two bytes where one byte is left", full + "a", full + "a\u00E9", full + "a", true},
        {"a letter typed at the limit", full + "ab", "c" + full + "ab", full + "ab", true},
        {"the same letter typed again", "aa", "aaa", "aaa", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TakenTitle taken = take_title_input(c.shown, c.changed);
        EXPECT_EQ(taken.text, c.taken);
        EXPECT_EQ(taken.cut, c.cut);
        // The bound allows for a shown title that is already longer than the limit; otherwise the
        // limit itself applies.
        EXPECT_LE(taken.text.size(), std::max(max_title_bytes, c.shown.size()));
    }
}

} // namespace
} // namespace ostrel
