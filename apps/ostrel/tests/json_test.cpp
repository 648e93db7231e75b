/*
 * Checks the JSON form of a document from both sides: the exact bytes to_json writes, and what
 * from_json and parse take or refuse. Small texts are put together with fmt rather than by the
 * writer, so a mistake in the writer cannot hide in the expected value. Large documents come from
 * the included fixtures, and their texts go through validation, the writer and the reader to show
 * that the three agree on one size limit. The tests on shared names look at addresses and at a
 * running count of held texts, so there the lifetime of documents and the order of statements
 * matter.
 */
#include "large_documents.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace ostrel {
namespace {

using namespace fixtures;

// The counter and value are pasted in as raw JSON, so a string value must bring its own quotes,
// and a test can pass a counter the reader has to refuse, such as "0". Doubled braces come out as
// single ones.
std::string register_json(const std::string& actor, const std::string& counter, const std::string& value) {
    return fmt::format(R"({{"seen":{{"{0}":{1}}},"tips":{{"{0}":{2}}}}})", actor, counter, value);
}

// The default argument is the three characters "t" with its quotes; a caller can pass a malformed
// literal instead to get a broken text.
std::string title_json(const std::string& title_literal = R"("t")") {
    return fmt::format(R"({{"version":1,"id":"{}","kind":"task","fields":{{"title":{}}}}})", doc_id,
                       register_json(actor_a, "1", title_literal));
}

TEST(DocumentJson, CanonicalBytes) {
    Document doc = titled(DocumentKind::Task, "t");
    EXPECT_EQ(doc.to_json(), title_json());

    // Fields are written in name order, not in the order they were set: body and due come out
    // before title, which was there first. Each actor's first write to a field has counter 1.
    ASSERT_TRUE(doc.set(actor_b, "body", "b"));
    ASSERT_TRUE(doc.set(actor_a, "due", "2025-01-02"));
    EXPECT_EQ(doc.to_json(),
              fmt::format(R"({{"version":1,"id":"{}","kind":"task","fields":{{"body":{},"due":{},"title":{}}}}})",
                          doc_id, register_json(actor_b, "1", R"("b")"), register_json(actor_a, "1", R"("2025-01-02")"),
                          register_json(actor_a, "1", R"("t")")));
}

TEST(DocumentJson, EscapesOnlyWhatItMust) {
    // Holds a backslash followed by the letter t and then a real tab, so the two must come out
    // differently, as \\t and \t.
    const std::string title = "q\"b\\t\t\xc3\xa9/\x01\x1b\x7f\b\f\n\r";
    Document doc = titled(DocumentKind::Note, title);
    const std::string expected = R"("q\"b\\t\té/\u0001\u001b)" "\x7f" R"(\b\f\n\r")";
    EXPECT_EQ(doc.to_json(),
              fmt::format(R"({{"version":1,"id":"{}","kind":"note","fields":{{"title":{}}}}})", doc_id,
                          register_json(actor_a, "1", expected)));

    // Field names are escaped by the same rules as values. This one sorts before title because "a"
    // comes before "i" in the second letter.
    ASSERT_TRUE(doc.set(actor_a, "tag:say \"hi\" \\o/", "1"));
    EXPECT_EQ(doc.to_json(),
              fmt::format(R"({{"version":1,"id":"{}","kind":"note","fields":{{"tag:say \"hi\" \\o/":{},"title":{}}}}})",
                          doc_id, register_json(actor_a, "1", R"("1")"), register_json(actor_a, "1", expected)));
}

TEST(DocumentJson, RoundTripGivesEqualDocumentAndSameBytes) {
    Document doc = titled(DocumentKind::Step, "step \"one\" \xf0\x9f\x98\x80");
    ASSERT_TRUE(doc.set(actor_b, "created", "18446744073709551615"));
    ASSERT_TRUE(doc.set(actor_c, "done", "1"));
    // This is 2^63 - 2, far above 2^53, so a reader that took counters through a double would lose
    // the last digits. It also leaves actor_b in seen with no tip of its own, a state the round
    // trip must keep.
    doc.fields["title"].seen[actor_b] = 9223372036854775806ULL;
    auto text = doc.to_json();
    ASSERT_TRUE(text);
    auto read = Document::from_json(doc_id, *text);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, doc);
    EXPECT_EQ(read->to_json(), text);
}

TEST(DocumentJson, ReadsBackFromJsonSaysWhetherTheTextGivesTheDocumentBack) {
    struct Case {
        std::string name;
        Document document;
        bool reads_back;
    };
    std::vector<Case> cases;
    cases.push_back({"escapes and non-ASCII", titled(DocumentKind::Note, "q\"\\\x01\x7f\n\xc3\xa9 \xf0\x9f\x98\x80"), true});
    // value() throws if the set is refused, so a case cannot go on with a document that lacks the
    // field.
    cases.back().document.set(actor_b, "tag:caf\xc3\xa9", "1").value();
    // The length is given because construction from the bare literal would stop at the NUL and
    // leave only "a".
    cases.push_back({"a NUL byte", titled(DocumentKind::Task, std::string("a\0b", 3)), true});
    // The writer still gives a text here, as the loop asserts; the broken byte is replaced in it,
    // so what is read back differs from the document.
    cases.push_back({"a title that is not UTF-8", titled(DocumentKind::Task, "a\xff"), false});
    Document body_not_utf8 = titled(DocumentKind::Task, "t");
    body_not_utf8.set(actor_b, "body", "\xc3(").value();
    cases.push_back({"a body that is not UTF-8", body_not_utf8, false});
    cases.push_back({"a text at the size limit", note_of_text_size(max_json_bytes), true});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto text = c.document.to_json();
        ASSERT_TRUE(text);
        const auto read = Document::from_json(doc_id, *text);
        // A failed read compares unequal to the document, so false covers both a refused text and
        // one that gives a different document.
        EXPECT_EQ(read == c.document, c.reads_back);
        EXPECT_EQ(c.document.reads_back_from_json(), c.reads_back);
    }
}

TEST(DocumentJson, ReaderAcceptsAnyMemberOrderWhiteSpaceAndEscapes) {
    // The doubled backslashes leave JSON escapes in the text. The pair d83d, de00 joins to 0x10000
    // + 0x3d * 0x400 + 0x200 = 0x1f600, the four bytes f0 9f 98 80 expected below.
    const std::string text = fmt::format(
        " {{ \"fields\" : {{ \"title\" : {{ \"tips\" : {{ \"{0}\" : \"\\u00e9\\/\\ud83d\\ude00\" }} ,\n"
        "\"seen\" : {{ \"{0}\" : 1 }} }} }} , \"kind\" : \"task\", \"id\":\"{1}\",\r\n\t\"version\" : 1 }}\n",
        actor_a, doc_id);
    auto doc = Document::from_json(doc_id, text);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->get("title"), "\xc3\xa9/\xf0\x9f\x98\x80");
}

// Repeats are accepted only inside fields and registers; a repeated top-level member such as id is
// refused, as the Refusals test shows.
TEST(DocumentJson, RepeatedFieldNamesAndActorsKeepTheLastMember) {
    const std::string text = fmt::format(
        R"({{"version":1,"id":"{0}","kind":"task","fields":{{"title":{1},"title":{2}}}}})", doc_id,
        register_json(actor_a, "1", R"("old")"),
        fmt::format(R"({{"seen":{{"{0}":1,"{0}":2}},"tips":{{"{0}":"x","{0}":"new"}}}})", actor_a));
    auto doc = Document::from_json(doc_id, text);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->get("title"), "new");
    EXPECT_EQ(doc->fields["title"].seen.at(actor_a), 2u);
}

// A device's actor is held once however many documents and fields name it.
TEST(DocumentJson, DocumentsReadShareTheTextOfEachActor) {
    const std::string text = fmt::format(R"({{"version":1,"id":"{0}","kind":"task","fields":{{"body":{1},"title":{2}}}}})",
                                         doc_id, register_json(actor_a, "1", R"("b")"), register_json(actor_a, "2", R"("t")"));
    auto first = Document::from_json(doc_id, text);
    auto second = Document::from_json(doc_id, text);
    ASSERT_TRUE(first && second);
    const Register& title = first->fields.at("title");
    // Addresses are compared, not contents: two equal copies of the actor would fail here. Both
    // documents stay alive through the checks, so a match cannot come from reused memory.
    const std::string* actor_text = &title.seen.begin()->first.text();
    EXPECT_EQ(&title.tips.begin()->first.text(), actor_text);
    EXPECT_EQ(&first->fields.at("body").seen.begin()->first.text(), actor_text);
    EXPECT_EQ(&second->fields.at("title").tips.begin()->first.text(), actor_text);
    EXPECT_EQ(*actor_text, actor_a);
}

TEST(DocumentJson, Refusals) {
    const std::string fields = fmt::format(R"({{"title":{}}})", register_json(actor_a, "1", R"("t")"));
    auto document = [&](std::string members) { return "{" + members + "}"; };
    // Version and kind are raw JSON, so they can have the wrong type, and extra must start with
    // its own comma. With "1", a quoted task and no extra, the result is the same text as
    // title_json().
    auto base_members = [&](std::string version, std::string kind, std::string extra) {
        return fmt::format(R"("version":{},"id":"{}","kind":{},"fields":{}{})", version, doc_id, kind, fields, extra);
    };
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"extra top-level member", document(base_members("1", R"("task")", R"(,"x":1)"))},
        {"repeated id", document(base_members("1", R"("task")", fmt::format(R"(,"id":"{}")", doc_id)))},
        {"missing fields", fmt::format(R"({{"version":1,"id":"{}","kind":"task"}})", doc_id)},
        {"kind with capital", document(base_members("1", R"("Task")", ""))},
        {"kind not a string", document(base_members("1", "0", ""))},
        {"version 1.0", document(base_members("1.0", R"("task")", ""))},
        {"version 1e0", document(base_members("1e0", R"("task")", ""))},
        {"version as string", document(base_members(R"("1")", R"("task")", ""))},
        {"version 256", document(base_members("256", R"("task")", ""))},
        {"version 2 fails the check", document(base_members("2", R"("task")", ""))},
        {"version with leading zero", document(base_members("01", R"("task")", ""))},
        {"register without tips", fmt::format(R"({{"version":1,"id":"{}","kind":"task","fields":{{"title":{{"seen":{{"{}":1}}}}}}}})", doc_id, actor_a)},
        {"register with extra member", fmt::format(R"({{"version":1,"id":"{}","kind":"task","fields":{{"title":{{"seen":{{"{}":1}},"tips":{{"{}":"t"}},"x":{{}}}}}}}})", doc_id, actor_a, actor_a)},
        {"negative counter", fmt::format(R"({{"version":1,"id":"{}","kind":"task","fields":{{"title":{}}}}})", doc_id, register_json(actor_a, "1", R"("t")").replace(37, 1, "-1"))},
        {"counter 0", fmt::format(R"({{"version":1,"id":"{}","kind":"task","fields":{{"title":{}}}}})", doc_id, register_json(actor_a, "0", R"("t")"))},
        {"counter above 2^64", fmt::format(R"({{"version":1,"id":"{}","kind":"task","fields":{{"title":{}}}}})", doc_id, register_json(actor_a, "18446744073709551616", R"("t")"))},
        {"second object after", title_json() + "{}"},
        {"comma after", title_json() + ","},
        {"unescaped control character", title_json("\"a\x01\"")},
        {"invalid UTF-8", title_json("\"a\xff\"")},
        {"UTF-8 sequence cut by the closing quote", title_json("\"a\xc3\"")},
        {"UTF-8 sequence cut by an escape", title_json("\"\xe2\x82\\n\"")},
        {"lone surrogate", title_json(R"("\ud800")")},
        {"top level array", "[" + title_json() + "]"},
        {"empty text", ""},
        {"unknown field", title_json().replace(title_json().find("title"), 5, "nonsense")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.text);
        EXPECT_FALSE(Document::from_json(doc_id, c.text));
    }
    // The unchanged base text is accepted, which shows that the refusals above do not come from
    // the base itself.
    EXPECT_TRUE(Document::from_json(doc_id, title_json()));
    EXPECT_FALSE(Document::from_json(other_id, title_json())) << "another expected id";
}

TEST(DocumentJson, TwoMebibyteCap) {
    // Written out as 2 * 1024 * 1024 instead of using max_json_bytes, so a change to that constant
    // makes this test fail.
    const std::size_t cap = 2097152;
    const std::string base = title_json();
    // Trailing spaces carry no data but count towards the size, which allows an exact length
    // without touching the document.
    std::string exact = base + std::string(cap - base.size(), ' ');
    ASSERT_EQ(exact.size(), cap);
    EXPECT_TRUE(Document::from_json(doc_id, exact));
    EXPECT_FALSE(Document::from_json(doc_id, exact + " "));
    EXPECT_TRUE(Document::parse(exact + " ")) << "the cap belongs to from_json, not to parse";
}

TEST(DocumentJson, OneSizeRuleForTheWriterAndTheReader) {
    struct Case {
        std::string name;
        Document document;
        DocumentResult validity;
    };
    // A default-made result holds no error, so it stands for a document that passes validation.
    const DocumentResult valid;
    const auto too_large = std::unexpected(DocumentError::TooLarge);
    std::vector<Case> cases;
    cases.push_back({"a text of exactly the limit", note_of_text_size(max_json_bytes), valid});
    cases.push_back({"one byte over the limit", note_of_text_size(max_json_bytes + 1), too_large});
    // Far fewer bytes than the limit, each written as an escape of six.
    cases.push_back({"control characters", titled(DocumentKind::Note, "t"), too_large});
    // 2 bodies of 200000 bytes at six bytes each make 2400000, over the limit of 2097152, from
    // only 400000 bytes in memory.
    add_concurrent_bodies(cases.back().document, 0, 2, std::string(200000, '\x01'));
    cases.push_back({"line feeds", titled(DocumentKind::Note, "t"), too_large});
    // A line feed takes two bytes as \n, so 6 * 200000 * 2 = 2400000 is over the limit, while the
    // same number of plain letters further down fits.
    add_concurrent_bodies(cases.back().document, 0, 6, std::string(200000, '\n'));
    // Each broken byte is written as the three bytes of U+FFFD.
    cases.push_back({"bytes that are not UTF-8", titled(DocumentKind::Note, "t"), too_large});
    // 4 * 200000 * 3 = 2400000. Validation has to count the replacement bytes as well, or it would
    // pass a document the writer refuses.
    add_concurrent_bodies(cases.back().document, 0, 4, std::string(200000, '\xff'));
    cases.push_back({"the same bytes as plain letters", titled(DocumentKind::Note, "t"), valid});
    add_concurrent_bodies(cases.back().document, 0, 6, std::string(200000, 'x'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.document.validate(doc_id), c.validity);
        const auto text = c.document.to_json();
        ASSERT_EQ(text.has_value(), c.validity.has_value()) << "the writer refuses exactly what validation refuses";
        if (!text) continue;
        EXPECT_LE(text->size(), max_json_bytes);
        EXPECT_TRUE(Document::from_json(doc_id, *text)) << "the reader takes every text the writer gives";
    }
    // Checks the fixture itself: were its text shorter than asked, the case at the limit would
    // pass without testing the limit.
    EXPECT_EQ(note_of_text_size(max_json_bytes).to_json()->size(), max_json_bytes);
}

TEST(DocumentJson, WriterRefusesBrokenDocuments) {
    Document doc = titled(DocumentKind::Task, "t");
    // Writes into the register directly, going round set, to get a counter of 0, which the reader
    // refuses too.
    doc.fields["title"].seen[actor_a] = 0;
    EXPECT_FALSE(doc.to_json());
}

// Each refused text names a field and a device never seen before; none of
// them may stay held. An accepted one holds its names, shared with the rest.
TEST(DocumentJson, RefusedTextsHoldNoNames) {
    // Each n gives two new names, an actor of 32 hex digits and a tag field. The tag's value comes
    // last, so a bad value is met after the names.
    auto text_naming = [](int n, const std::string& id, const std::string& value) {
        const std::string actor = fmt::format("{:032x}", 0xfeed0000 + n);
        return fmt::format(R"({{"version":1,"id":"{}","kind":"task","fields":{{"title":{},"tag:new{}":{}}}}})", id,
                           register_json(actor, "1", R"("t")"), n, register_json(actor, "1", value));
    };
    const std::size_t before = held_text_count();
    for (int n = 0; n < 200; ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(Document::from_json(doc_id, text_naming(n, doc_id, R"("2")"))) << "a tag is 0 or 1";
        EXPECT_FALSE(Document::from_json(other_id, text_naming(n, doc_id, R"("1")"))) << "another id";
        // The comma follows a complete document, so this refusal comes when both names have
        // already been read.
        EXPECT_FALSE(Document::parse(text_naming(n, doc_id, R"("1")") + ",")) << "text after the document";
    }
    // Were the names of refused texts kept, the count would be up by 400 here, two for each of the
    // 200 rounds.
    EXPECT_EQ(held_text_count(), before);

    // 1000 lies outside the loop's range, so both names are new to the count.
    auto accepted = Document::from_json(doc_id, text_naming(1000, doc_id, R"("1")"));
    ASSERT_TRUE(accepted);
    EXPECT_EQ(held_text_count(), before + 2) << "the new device and the new tag field";
    // These must be made after the count is checked, since they hold the same two names themselves
    // and would blur what the accepted document added.
    const HeldText tag("tag:new1000"), actor(fmt::format("{:032x}", 0xfeed0000 + 1000));
    EXPECT_EQ(accepted->fields.find("tag:new1000")->first, tag) << "held once, shared by address";
    EXPECT_EQ(accepted->fields.at("title").seen.begin()->first, actor);
    EXPECT_EQ(Document::parse(text_naming(1000, doc_id, R"("1")")).value(), *accepted);
}

} // namespace
} // namespace ostrel
