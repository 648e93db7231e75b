/*
 * Checks how a document takes, refuses, orders and reads back field values written by several
 * devices. Each field is a register with two maps keyed by device: `seen` holds the counter each
 * device has reached, `tips` the values no later write has replaced. A write through set() first
 * has to pass the actor, field and counter rules, then counts above what was seen and becomes the
 * only tip. validate() applies the rules to a whole document, whose registers many tests fill by
 * hand to get states that set() would not make. The last tests cover how conflicting tips are
 * read, and the forms of tags and ids.
 */
#include "test_ids.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ostrel {
namespace {

using namespace fixtures;
using ::testing::ElementsAre;

// The first write creates the register with counter 1. The second raises the same device's entry
// to 2 instead of adding another, and its value takes the place of "one".
TEST(DocumentSet, FirstAndSecondWritesCountUp) {
    Document doc{.id = doc_id, .version = 1, .kind = DocumentKind::Task, .fields = {}};
    EXPECT_TRUE(doc.set(actor_a, "title", "one"));
    EXPECT_EQ(doc.fields["title"].seen, (decltype(Register::seen){{actor_a, 1}}));
    EXPECT_EQ(doc.fields["title"].tips, (decltype(Register::tips){{actor_a, "one"}}));
    EXPECT_TRUE(doc.set(actor_a, "title", "two"));
    EXPECT_EQ(doc.fields["title"].seen.at(actor_a), 2u);
    EXPECT_EQ(doc.get("title"), "two");
}

// Writing the value a field already holds succeeds without leaving a trace: actor_b gets no
// counter and the tip stays with its first writer. This holds only for a field with a single tip,
// as the conflict test below shows.
TEST(DocumentSet, SameSingleValueChangesNothingEvenFromAnotherDevice) {
    Document doc = titled(DocumentKind::Task, "same");
    const Document before = doc;
    EXPECT_TRUE(doc.set(actor_b, "title", "same"));
    EXPECT_EQ(doc, before);
}

// A new counter is one above the highest of all devices, not of the writer alone: actor_a stands
// at 5, so actor_b's first write gets 6. The entry of actor_a stays in `seen` although its tip is
// gone.
TEST(DocumentSet, AnotherDeviceContinuesTheHighestCounter) {
    Document doc = titled(DocumentKind::Task, "a");
    doc.fields["title"].seen[actor_a] = 5;
    EXPECT_TRUE(doc.set(actor_b, "title", "b"));
    EXPECT_EQ(doc.fields["title"].seen, (decltype(Register::seen){{actor_a, 5}, {actor_b, 6}}));
    EXPECT_EQ(doc.fields["title"].tips, (decltype(Register::tips){{actor_b, "b"}}));
}

// With two tips, writing "b" is a real write even though one tip already says "b", because it
// settles the conflict. Both devices stand at 1, so actor_c gets 2 and its tip replaces both.
TEST(DocumentSet, ConflictIsResolvedByTheNextWriteEvenOfAnExistingValue) {
    Document doc = titled(DocumentKind::Task, "a");
    doc.fields["title"].seen[actor_b] = 1;
    doc.fields["title"].tips[actor_b] = "b";
    Document by_a_tip = doc;
    EXPECT_TRUE(doc.set(actor_c, "title", "b"));
    EXPECT_EQ(doc.fields["title"].tips, (decltype(Register::tips){{actor_c, "b"}}));
    EXPECT_EQ(doc.fields["title"].seen.at(actor_c), 2u);

    // The writer may also own one of the tips. Its counter goes from 1 to 2, and actor_b keeps its
    // 1 in `seen` while losing its tip.
    EXPECT_TRUE(by_a_tip.set(actor_a, "title", "a2"));
    EXPECT_EQ(by_a_tip.fields["title"].tips, (decltype(Register::tips){{actor_a, "a2"}}));
    EXPECT_EQ(by_a_tip.fields["title"].seen, (decltype(Register::seen){{actor_a, 2}, {actor_b, 1}}));
}

// A refusal may come from the actor, the field name, the document's kind or the value, and each
// row breaks one of these. Comparing the whole document afterwards also catches an empty register
// left behind for a field that was refused.
TEST(DocumentSet, RefusedWritesLeaveTheDocumentUnchanged) {
    struct Case {
        DocumentKind kind;
        std::string actor, field, value;
    };
    const std::vector<Case> cases = {
        {DocumentKind::Task, "A" + std::string(31, 'a'), "title", "x"}, // upper-case actor
        {DocumentKind::Task, std::string(31, 'a'), "title", "x"},
        {DocumentKind::Task, actor_a, "nonsense", "x"},
        {DocumentKind::Task, actor_a, "color", "Iris"},
        {DocumentKind::Task, actor_a, "color", ""},
        {DocumentKind::Task, actor_a, "tag:Work", "1"},
        {DocumentKind::List, actor_a, "tag:work", "1"},
        {DocumentKind::Step, actor_a, "star", "1"},
        {DocumentKind::Group, actor_a, "parent", ""},
        {DocumentKind::Task, actor_a, "parent", doc_id}, // its own id
        {DocumentKind::Task, actor_a, "parent", std::string(32, 'A')},
        {DocumentKind::Task, actor_a, "created", "5"},   // steps only
        {DocumentKind::Task, actor_a, "title", std::string(4097, 'x')},
        {DocumentKind::Task, actor_a, "body", std::string(262145, 'x')},
        {DocumentKind::List, actor_a, "body", "x"},
        {DocumentKind::Note, actor_a, "done", "1"},
        {DocumentKind::Task, actor_a, "star", "yes"},
    };
    for (const auto& c : cases) {
        // The value is cut to 20 bytes because one row carries 262145 of them.
        SCOPED_TRACE(c.field + "=" + c.value.substr(0, 20) + " by " + c.actor);
        Document doc = titled(c.kind, "t");
        const Document before = doc;
        EXPECT_FALSE(doc.set(c.actor, c.field, c.value));
        EXPECT_EQ(doc, before);
    }
}

// Adding one to UINT64_MAX would wrap to 0, which validate() refuses as a counter, so the write
// has to fail before anything changes.
TEST(DocumentSet, CounterBeyondTheValidRangeIsRefused) {
    Document doc = titled(DocumentKind::Task, "a");
    doc.fields["title"].seen[actor_a] = UINT64_MAX;
    const Document before = doc;
    EXPECT_EQ(doc.set(actor_a, "title", "b"), std::unexpected(DocumentError::CounterOutOfRange));
    EXPECT_EQ(doc, before);
}

// A copy carrying the largest counter (or one below it) must leave the field
// writable, write after write, by the device that holds it and by another,
// and every write must survive the merge with the copy it was made on.
TEST(DocumentSet, CopyCarryingTheLargestCounterDoesNotFreezeTheField) {
    struct Case {
        std::string name;
        std::uint64_t carried;
        std::string writer;
    };
    // The second row leaves room for exactly three writes: a device's own counter must grow each
    // time, and three steps from max_write_counter - 3 end at the maximum. In the other rows
    // actor_b has no counter yet, and taking the maximum at once would leave it none for the
    // second write.
    const std::vector<Case> cases = {
        {"largest, another device writes", max_write_counter, actor_b},
        {"near the largest, the same device writes", max_write_counter - 3, actor_a},
        {"one below the largest", max_write_counter - 1, actor_b},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document carried = titled(DocumentKind::Task, "carried");
        carried.fields["title"].seen[actor_a] = c.carried;
        ASSERT_TRUE(carried.validate(doc_id));
        Document doc = carried;
        // Each write builds on the one before, but is merged with the untouched `carried` copy.
        // The new value must win in both argument orders, even against a tip whose counter is the
        // largest there is.
        for (const char* value : {"first", "second", "third"}) {
            SCOPED_TRACE(value);
            ASSERT_TRUE(doc.set(c.writer, "title", value));
            EXPECT_TRUE(doc.validate(doc_id)) << "a write made a counter its own reader refuses";
            ASSERT_TRUE(doc.to_json());
            EXPECT_EQ(Document::from_json(doc_id, *doc.to_json()), doc);
            EXPECT_EQ(Document::merge(carried, doc).value().get("title"), value);
            EXPECT_EQ(Document::merge(doc, carried).value().get("title"), value);
        }
    }
}

// A document in this state is still valid, and another device can go on writing the field, as the
// test above shows. Only the device that holds the largest counter is stuck.
TEST(DocumentSet, OwnCounterAtTheLargestIsRefused) {
    Document doc = titled(DocumentKind::Task, "a");
    doc.fields["title"].seen[actor_a] = max_write_counter;
    const Document before = doc;
    EXPECT_EQ(doc.set(actor_a, "title", "b"), std::unexpected(DocumentError::CounterOutOfRange))
        << "no counter above the device's own remains";
    EXPECT_EQ(doc, before);
}

TEST(FieldRules, AcceptedAndRefusedValues) {
    struct Case {
        DocumentKind kind;
        std::string field, value;
        bool accepted;
    };
    // The longest tag name accepted: 80 characters after the prefix. A row below adds one more and
    // is refused.
    const std::string limit_tag = "tag:" + std::string(80, 'x');
    // A step's "created" is a plain decimal number without sign or leading zero, up to
    // 18446744073709551615, the largest 64-bit value. Dates need full zero-padded digits and must
    // exist in the Gregorian calendar: 1900 is divisible by 100 but not by 400, so it has no 29
    // February, while year 0000 has one. An empty "due" or "parent" is accepted on a task, an
    // empty "created" is not. Tags must already be in lower case, beyond ASCII too.
    const std::vector<Case> cases = {
        {DocumentKind::Step, "done", "1", true},       {DocumentKind::Step, "created", "5", true},
        {DocumentKind::Step, "created", "0", true},    {DocumentKind::Step, "created", "05", false},
        {DocumentKind::Step, "created", "+5", false},  {DocumentKind::Step, "created", "-5", false},
        {DocumentKind::Step, "created", "", false},    {DocumentKind::Step, "created", "18446744073709551615", true},
        {DocumentKind::Step, "created", "18446744073709551616", false},
        {DocumentKind::List, "parent", other_id, true}, {DocumentKind::Task, "parent", "", true},
        {DocumentKind::Task, "due", "2024-02-29", true}, {DocumentKind::Task, "due", "2023-02-29", false},
        {DocumentKind::Task, "due", "2024-2-29", false}, {DocumentKind::Task, "due", "2024-13-01", false},
        {DocumentKind::Task, "due", "", true},          {DocumentKind::Note, "day", "0000-02-29", true},
        {DocumentKind::Task, "day", "1900-02-29", false}, {DocumentKind::Task, "due", "2024-04-31", false},
        {DocumentKind::Task, "title", std::string(4096, 'x'), true}, {DocumentKind::Task, "title", "", true},
        {DocumentKind::Group, "color", "slate", true}, {DocumentKind::Task, "tag:work", "1", true},
        {DocumentKind::Task, "tag:work", "0", true},   {DocumentKind::Note, limit_tag, "1", true},
        {DocumentKind::Note, limit_tag + "x", "1", false}, {DocumentKind::Task, "tag:", "1", false},
        {DocumentKind::Task, "tag:a,b", "1", false},   {DocumentKind::Task, "tag:a\x7f", "1", false},
        {DocumentKind::Task, "tag: work", "1", false}, {DocumentKind::Task, "tag:\xc3\xa9t\xc3\xa9", "1", true},
        {DocumentKind::Task, "tag:\xc3\x89T\xc3\x89", "1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field + "=" + c.value.substr(0, 24));
        Document doc = titled(c.kind, "t");
        EXPECT_EQ(validate_field(doc, c.field, c.value).has_value(), c.accepted);
    }
}

TEST(DocumentValidate, BrokenForms) {
    auto valid = titled(DocumentKind::Task, "t");
    ASSERT_TRUE(valid.validate(doc_id));
    struct Case {
        const char* name;
        // Edits the fields directly where set() would refuse to produce the broken form.
        std::function<void(Document&)> breaks;
        DocumentError error;
        std::string expected_id = doc_id;
    };
    // Each row breaks a fresh copy of a valid document and names the exact error. With "x" both
    // ids agree, so the refusal comes from the form of the id and not from a mismatch. The row
    // without a title adds a star, which keeps it apart from the row with no fields at all.
    const std::vector<Case> cases = {
        {"version 2", [](Document& d) { d.version = 2; }, DocumentError::UnsupportedVersion},
        {"other expected id", [](Document&) {}, DocumentError::WrongId, other_id},
        {"expected id not well formed", [](Document& d) { d.id = "x"; }, DocumentError::WrongId, "x"},
        {"no title", [](Document& d) { d.fields.erase("title"); (void)d.set(actor_a, "star", "1"); }, DocumentError::NoTitle},
        {"no fields", [](Document& d) { d.fields.clear(); }, DocumentError::NoTitle},
        {"register without tips", [](Document& d) { d.fields["title"].tips.clear(); }, DocumentError::InconsistentField},
        {"seen actor malformed", [](Document& d) { d.fields["title"].seen["bad"] = 1; }, DocumentError::BadActor},
        {"seen counter 0", [](Document& d) { d.fields["title"].seen[actor_a] = 0; }, DocumentError::CounterOutOfRange},
        {"tip without counter", [](Document& d) { d.fields["title"].tips[actor_b] = "b"; }, DocumentError::InconsistentField},
        {"tip value refused", [](Document& d) { d.fields["star"] = Register{{{actor_a, 1}}, {{actor_a, "2"}}}; }, DocumentError::FieldRefused},
        {"1025 fields", [](Document& d) {
             // The title counts as a field, so 1024 tags make 1025. The loop ends only because
             // set() itself does not limit the number of fields; that limit belongs to validate().
             for (int i = 0; d.fields.size() < 1025; ++i) (void)d.set(actor_a, "tag:t" + std::to_string(i), "1");
         }, DocumentError::TooManyFields},
        {"1025 actors", [](Document& d) {
             for (int i = 0; d.fields["title"].seen.size() < 1025; ++i) {
                 std::string actor = fmt::format("{:032x}", i + 1000);
                 // A counter without a tip is a normal state, left by a device whose value was
                 // replaced, so only the number of actors is wrong here.
                 d.fields["title"].seen[actor] = 1;
             }
         }, DocumentError::TooManyActors},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc = valid;
        c.breaks(doc);
        EXPECT_EQ(doc.validate(c.expected_id), std::unexpected(c.error));
    }
}

// The title and 1023 tags make 1024 fields, one fewer than the refused case above.
TEST(DocumentValidate, LimitsThemselvesAreValid) {
    Document doc = titled(DocumentKind::Task, "t");
    for (int i = 0; doc.fields.size() < 1024; ++i) ASSERT_TRUE(doc.set(actor_a, "tag:t" + std::to_string(i), "1"));
    EXPECT_TRUE(doc.validate(doc_id));
}

TEST(DocumentGet, WinnerAndVersions) {
    Document doc = titled(DocumentKind::Task, "x");
    EXPECT_EQ(doc.get("body"), "");
    EXPECT_THAT(doc.versions("body"), ::testing::IsEmpty());
    // actor_a and actor_b tie at 2, so the ids decide and "y" wins. Three tips give two versions,
    // since "z" is listed once though two devices hold it.
    doc.fields["title"] = Register{{{actor_a, 2}, {actor_b, 2}, {actor_c, 1}}, {{actor_a, "z"}, {actor_b, "y"}, {actor_c, "z"}}};
    EXPECT_EQ(doc.get("title"), "y") << "equal counters: the greater actor id wins";
    EXPECT_THAT(doc.versions("title"), ElementsAre("y", "z"));
}

// In a conflict over "done" or "trash" a "1" wins whatever the counters say, here with 1 against
// 9. "star" follows the ordinary rule, so the "0" with counter 9 wins.
TEST(DocumentGet, DoneAndTrashPreferOne) {
    for (const std::string field : {"done", "trash", "star"}) {
        SCOPED_TRACE(field);
        Register reg{{{actor_a, 9}, {actor_b, 1}}, {{actor_a, "0"}, {actor_b, "1"}}};
        auto tip = reg.pick_tip(field);
        ASSERT_TRUE(tip);
        EXPECT_EQ(tip->second, field == "star" ? "0" : "1");
    }
}

// Spaces and hashes go from the front, including a space after the hash, and spaces from the end;
// a hash inside the tag stays. A lone "#" leaves an empty string, which is no valid tag name.
TEST(NormalizeTag, TrimsHashesAndLowerCases) {
    EXPECT_EQ(normalize_tag("  ##Work "), "work");
    EXPECT_EQ(normalize_tag("\xe2\x80\x83# \xc3\x89t\xc3\xa9\xe2\x80\x83"), "\xc3\xa9t\xc3\xa9"); // em spaces, Été
    EXPECT_EQ(normalize_tag("#"), "");
    EXPECT_EQ(normalize_tag("a#b"), "a#b");
}

TEST(IsWellFormedId, OnlyLowerCaseHexOf32) {
    EXPECT_TRUE(is_well_formed_id(doc_id));
    EXPECT_FALSE(is_well_formed_id(std::string(32, 'A')));
    EXPECT_FALSE(is_well_formed_id(std::string(33, 'a')));
    EXPECT_FALSE(is_well_formed_id(std::string(31, 'a') + "g"));
    // Each byte next to the accepted ranges, at the first, a middle and the last place.
    for (const char outside : std::string("/:`gA\xb0\0", 7)) {
        // The explicit length of 7 above keeps the closing NUL among the bytes tried. The byte
        // 0xb0 is the digit "0" (0x30) with its high bit set, so a check that drops that bit would
        // let it through.
        for (const std::size_t at : {0u, 17u, 31u}) {
            std::string id = doc_id;
            id[at] = outside;
            EXPECT_FALSE(is_well_formed_id(id)) << static_cast<int>(outside) << " at " << at;
        }
    }
}

} // namespace
} // namespace ostrel
