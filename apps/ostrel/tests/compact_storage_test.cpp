// The compact field storage at its edges: values on either side of the
// in-place limit, empty values, field names first seen in a text, many
// fields, concurrent values, and values replaced and erased. Each document
// must read the same after a copy and after a round through its JSON text.
#include "test_ids.hpp"

#include <ostrel/model/compact_text.hpp>
#include <ostrel/model/fields.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ostrel {
namespace {

using namespace fixtures;

// Sizes on either side of the text type's in-place limit.
template <class Text>
void expect_holds_texts(std::initializer_list<std::size_t> sizes) {
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::string text(size, 'x');
        Text held(text);
        EXPECT_EQ(held.view(), text);
        EXPECT_EQ(held.size(), size);
        EXPECT_EQ(held.empty(), size == 0);

        // Copy construction has to give equal content before the copy is changed below.
        Text copy = held;
        EXPECT_EQ(copy, held);
        // Growing or shrinking the copy across the limit leaves the original.
        copy = text + "y";
        // One more byte can cross the limit: a 15-byte text becomes 16 bytes here.
        EXPECT_EQ(copy.view(), text + "y");
        // Half the size brings it back down, 16 to 8 for instance, and sizes 0 and 1 both end up
        // empty. The view is taken from the separate string, not from the copy being overwritten.
        copy = std::string_view(text).substr(0, size / 2);
        EXPECT_EQ(copy.view(), text.substr(0, size / 2));
        EXPECT_EQ(held.view(), text);

        Text moved = std::move(copy);
        EXPECT_EQ(moved.view(), text.substr(0, size / 2));
        // A moved-from text is empty and can be written again.
        EXPECT_TRUE(copy.empty()); // NOLINT(bugprone-use-after-move)
        copy = "again";
        EXPECT_EQ(copy, "again");

        // A text assigned a part of itself keeps that part.
        held.assign(held.view().substr(1 < size ? 1 : 0));
        // The new value was a view into the text's own bytes, so they must not be released or
        // overwritten before they are read. Size 16 leaves 15 bytes; sizes 0 and 1 start at offset
        // 0 and keep the whole text.
        EXPECT_EQ(held.view(), text.substr(1 < size ? 1 : 0));
        // Assigning through a reference makes this a plain self-assignment, which must not lose
        // the bytes.
        const Text& same = held;
        held = same;
        EXPECT_EQ(held.view(), text.substr(1 < size ? 1 : 0));
    }
}

TEST(CompactText, HoldsTextsOnEitherSideOfTheInPlaceLimit) {
    expect_holds_texts<CompactText>({0U, 1U, 10U, 15U, 16U, 17U, 4096U});
}

TEST(DocumentId, HoldsAnIdInPlaceAndAnyOtherTextToo) {
    expect_holds_texts<DocumentId>({0U, 32U, 39U, 40U, 100U});
    // A held document's id lies inside it, so a key that views it lives as long as the document.
    const Document doc = titled(DocumentKind::Task, "t");
    const std::string_view id = doc.id;
    // The two checks together place the first byte of the id between the start of the document
    // object and its end, which would not hold if the id were on the heap.
    EXPECT_GE(id.data(), reinterpret_cast<const char*>(&doc));
    EXPECT_LT(id.data(), reinterpret_cast<const char*>(&doc + 1));
}

TEST(CompactText, OrdersByBytesAsTheTextsDo) {
    // The 15- and 16-letter texts differ only in length, so the shorter one must sort first. The
    // last text is a two-byte UTF-8 character whose bytes are above 0x7F; it must sort after the
    // plain letters, as std::string compares bytes as unsigned.
    const std::vector<std::string> texts = {"", "1", "a", "abcdefghijklmno", "abcdefghijklmnop", "b", "\xc3\xa9"};
    for (const std::string& left : texts) {
        for (const std::string& right : texts) {
            SCOPED_TRACE(left + " against " + right);
            EXPECT_EQ(CompactText(left) <=> CompactText(right), left <=> right);
            EXPECT_EQ(CompactText(left) == right, left == right);
        }
    }
}

using Tips = FlatMap<Actor, CompactText, OneEntry::InPlace>;

// The forms a map that keeps one entry in place passes through.
std::vector<std::pair<std::string, Tips>> tip_maps() {
    // Starts with two entries and loses both, so an empty map is also reached by erasing and not
    // only by default construction.
    Tips emptied{{actor_a, "a"}, {actor_b, "b"}};
    emptied.erase(actor_a);
    emptied.erase(actor_b);
    Tips one_of_many{{actor_a, "a"}, {actor_b, std::string(40, 'b')}};
    one_of_many.erase(actor_a);
    // The entries of "two" and "three" are given out of actor order, so the sorted check in the
    // test has something to prove.
    return {{"none", Tips()},
            {"one", Tips{{actor_a, std::string(20, 'a')}}},
            {"two", Tips{{actor_b, "b"}, {actor_a, "a"}}},
            {"three", Tips{{actor_c, ""}, {actor_a, "a"}, {actor_b, std::string(30, 'b')}}},
            {"many emptied", std::move(emptied)},
            {"one left of many", std::move(one_of_many)}};
}

// Copies the entries out as plain strings in the order the map walks them. The result stays
// comparable after the map changes, and its order can be checked.
std::vector<std::pair<std::string, std::string>> entries_of(const Tips& tips) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& [actor, value] : tips) entries.emplace_back(actor.text(), std::string(value));
    return entries;
}

TEST(OneEntryInPlace, EveryFormCopiesMovesAssignsAndShrinks) {
    for (const auto& [name, tips] : tip_maps()) {
        SCOPED_TRACE(name);
        const auto entries = entries_of(tips);
        EXPECT_EQ(tips.size(), entries.size());
        EXPECT_TRUE(std::ranges::is_sorted(entries));

        Tips copy = tips;
        EXPECT_EQ(entries_of(copy), entries);
        // For "three" this overwrites the empty value actor c already has; the other forms gain an
        // entry. Either way the source map must still read as before.
        copy[actor_c] = "written to the copy";
        EXPECT_EQ(entries_of(tips), entries);

        Tips moved = std::move(copy);
        EXPECT_TRUE(copy.empty()); // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(moved.at(actor_c), "written to the copy");

        // Runs each form over each other form, itself included, since an assignment has to replace
        // whatever the target held: nothing, one entry or several.
        for (const auto& [other_name, other] : tip_maps()) {
            SCOPED_TRACE("assigned over " + other_name);
            Tips target = other;
            target = tips;
            EXPECT_EQ(entries_of(target), entries);
            Tips moved_over = other;
            // The temporary copy is what gets moved from, so tips stays intact for the next round.
            moved_over = Tips(tips);
            EXPECT_EQ(entries_of(moved_over), entries);
        }

        Tips shrunk = tips;
        shrunk.shrink_to_fit();
        EXPECT_EQ(entries_of(shrunk), entries);
        // A cleared map must take new entries again and show nothing of the old ones.
        shrunk.clear();
        EXPECT_TRUE(shrunk.empty());
        shrunk.emplace(actor_b, "again");
        EXPECT_EQ(entries_of(shrunk), (std::vector<std::pair<std::string, std::string>>{{actor_b, "again"}}));
    }
}

// A text from a device's JSON: one field register written by actor a.
std::string register_json(std::string_view counter, std::string_view value_json) {
    // Doubled braces are fmt's escape for literal ones. The value goes in as raw JSON, so callers
    // pass their own quotes: counter 3 and "t" in quotes give a seen entry of 3 and a tip of "t"
    // for actor a.
    return fmt::format(R"({{"seen":{{"{0}":{1}}},"tips":{{"{0}":{2}}}}})", actor_a, counter, value_json);
}

struct Case {
    std::string name;
    // Builds the document on demand, so each case describes a sequence of writes and not just a
    // finished value.
    std::function<Document()> make;
    // The winning value of each field, the fields not named reading empty.
    std::map<std::string, std::string> expected;
};

std::vector<Case> cases() {
    const std::string long_title(4096, 't');
    const std::string long_body(262144, 'b');
    std::vector<Case> made = {
        {"long values", [=] {
             Document doc = titled(DocumentKind::Note, long_title);
             (void)doc.set(actor_a, "body", long_body);
             return doc;
         }, {{"title", long_title}, {"body", long_body}}},
        {"empty values", [] {
             // An empty value is still a field: expect_reads wants all three names to be present,
             // not merely to read as empty.
             Document doc = titled(DocumentKind::Task, "");
             (void)doc.set(actor_a, "body", "");
             (void)doc.set(actor_a, "due", "");
             return doc;
         }, {{"title", ""}, {"body", ""}, {"due", ""}}},
        {"values at the in-place limit", [] {
             Document doc = titled(DocumentKind::Task, std::string(15, 'a'));
             (void)doc.set(actor_a, "body", std::string(16, 'b'));
             (void)doc.set(actor_a, "due", "2026-02-28");
             return doc;
         }, {{"title", std::string(15, 'a')}, {"body", std::string(16, 'b')}, {"due", "2026-02-28"}}},
        {"replaced across the in-place limit", [] {
             // The title goes from 5 to 40 to 11 characters, the last write coming from another
             // actor, and the body from 4 to 20.
             Document doc = titled(DocumentKind::Task, "short");
             (void)doc.set(actor_a, "title", std::string(40, 'l'));
             (void)doc.set(actor_b, "title", "short again");
             (void)doc.set(actor_a, "body", "tiny");
             (void)doc.set(actor_a, "body", std::string(20, 'm'));
             return doc;
         }, {{"title", "short again"}, {"body", std::string(20, 'm')}}},
        {"erased fields", [] {
             Document doc = titled(DocumentKind::Task, "kept");
             (void)doc.set(actor_a, "body", std::string(30, 'x'));
             (void)doc.set(actor_a, "star", "1");
             doc.fields.erase("body");
             doc.fields.erase("star");
             return doc;
         }, {{"title", "kept"}}},
        {"tag names first seen here", [] {
             Document doc = titled(DocumentKind::Task, "tagged");
             (void)doc.set(actor_a, "tag:compact-storage-\xc3\xa9t\xc3\xa9", "1");
             (void)doc.set(actor_a, "tag:compact-storage-never-seen", "0");
             return doc;
         }, {{"tag:compact-storage-\xc3\xa9t\xc3\xa9", "1"}, {"tag:compact-storage-never-seen", "0"}, {"title", "tagged"}}},
        {"concurrent values", [=] {
             Document doc = titled(DocumentKind::Task, "a");
             // The register is filled by hand, not through set, so that the tips and counters of
             // several actors stand side by side exactly as chosen.
             Register& title = doc.fields["title"];
             // The latest write wins: actor b's.
             title.seen[actor_b] = 2;
             title.tips[actor_b] = long_title;
             // Actor c's empty value has the lower counter, 1 against 2, so it must be kept
             // without being read as the title.
             title.seen[actor_c] = 1;
             title.tips[actor_c] = "";
             return doc;
         }, {{"title", long_title}}},
    };
    // Many fields, then every other one erased and the rest replaced.
    Case many{"many fields", [] {
                  Document doc = titled(DocumentKind::Task, "many");
                  // The numbers are padded to four digits, so byte order and number order agree.
                  // The names run from t0000 to t1022.
                  for (int i = 0; i < 1023; ++i) (void)doc.set(actor_a, fmt::format("tag:t{:04}", i), "1");
                  // Removes the 512 even tags from between their neighbours, leaving 511 odd ones
                  // and the title.
                  for (int i = 0; i < 1023; i += 2) doc.fields.erase(fmt::format("tag:t{:04}", i));
                  for (int i = 1; i < 1023; i += 2) (void)doc.set(actor_b, fmt::format("tag:t{:04}", i), "0");
                  return doc;
              }, {{"title", "many"}}};
    // Mirrors the loop above that rewrites the odd tags, giving 512 expected fields with the
    // title.
    for (int i = 1; i < 1023; i += 2) many.expected[fmt::format("tag:t{:04}", i)] = "0";
    made.push_back(std::move(many));
    return made;
}

void expect_reads(const Document& doc, const std::map<std::string, std::string>& expected) {
    // With equal counts and each expected name found below, the document can have no further
    // field.
    EXPECT_EQ(doc.fields.size(), expected.size());
    for (const auto& [name, value] : expected) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(doc.fields.contains(name));
        EXPECT_EQ(doc.get(name), value);
        EXPECT_EQ(field_value(doc, name), value);
    }
    // Walks meet the names in byte order.
    auto name = expected.begin();
    for (const auto& [held_name, _] : doc.fields) {
        // Stops before the iterator is read or advanced past the end, should the document hold
        // more names than expected.
        ASSERT_NE(name, expected.end());
        EXPECT_EQ(held_name, name->first);
        ++name;
    }
    // A name that was never written reads as empty and not as an error.
    EXPECT_EQ(doc.get("tag:compact-storage-absent"), "");
}

TEST(CompactFields, ReadBackThroughCopiesAndTheJsonText) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const Document doc = c.make();
        ASSERT_TRUE(doc.validate(doc_id));
        expect_reads(doc, c.expected);

        // A changed copy leaves the original as it was.
        Document copy = doc;
        EXPECT_EQ(copy, doc);
        // Changes the title through a third actor; the original is then read in full again to show
        // that the two share no state.
        ASSERT_TRUE(copy.set(actor_c, "title", "changed copy"));
        expect_reads(doc, c.expected);

        const auto json = doc.to_json();
        ASSERT_TRUE(json);
        const auto read = Document::from_json(doc_id, *json);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, doc);
        expect_reads(*read, c.expected);
        // Writing the parsed document out again must give the same text, so a round trip does not
        // alter what is stored.
        EXPECT_EQ(read->to_json(), json);
    }
}

// A name the program never wrote is kept by the parser as any other.
TEST(CompactFields, ParsedFieldNamesNeverSeenBeforeAreKept) {
    const std::string text = fmt::format(
        R"({{"version":1,"id":"{0}","kind":"task","fields":{{"a never seen name":{1},"title":{2}}}}})", doc_id,
        register_json("3", R"("")"), register_json("1", R"("t")"));
    // The text is written by hand, not taken from to_json, so the unknown name reaches the storage
    // through the parser alone.
    const auto parsed = Document::parse(text);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->fields.size(), 2U);
    EXPECT_EQ(parsed->fields.at("a never seen name").seen.at(actor_a), 3U);
    EXPECT_EQ(parsed->get("a never seen name"), "");
    // Parsing and validating are separate steps: this document parses and keeps its fields, yet
    // does not pass validation. Code that needs a valid document has to call validate itself.
    EXPECT_FALSE(parsed->validate(doc_id));
}

} // namespace
} // namespace ostrel
