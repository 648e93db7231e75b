/*
 * Parses small Fluent sources and compares what survives with what is reported. parse returns a
 * resource and a list of errors; message_ids and text_of flatten the resource into plain strings
 * so that a table row can hold the expected outcome. Broken entries are dropped from the resource
 * and counted as errors, while the entries around them stay. The last test generates deeply nested
 * sources and parses them on a thread with a fixed stack size.
 */
#include <kuv/localization/fluent/ast.hpp>

#include <kuv/testing/fresh_thread.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace kuv::fluent {
namespace {

std::vector<std::string> message_ids(const Resource& resource) {
    std::vector<std::string> ids;
    for (const auto& message : resource.messages) ids.push_back(message.id);
    return ids;
}

// A placeable counts as "{}" whatever it holds, so the dedent rows check where text and placeables
// meet, not what the placeables say.
std::string text_of(const Pattern& pattern) {
    std::string text;
    for (const auto& element : pattern.elements) text += element.placeable ? "{}" : element.text;
    return text;
}

TEST(FluentParser, ReadsMessagesTermsAndAttributes) {
    auto [resource, errors] = parse(
        "# A comment\n"
        "hello = Hello\n"
        "-brand = Ostrel\n"
        "    .gender = neuter\n"
        "login =\n"
        "    .placeholder = Email\n"
        "    .aria-label = Login\n");
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(message_ids(resource), (std::vector<std::string>{"hello", "login"}));
    ASSERT_EQ(resource.terms.size(), 1u);
    EXPECT_EQ(resource.terms[0].id, "brand");
    EXPECT_EQ(resource.terms[0].attributes[0].id, "gender");
    // A message may consist of attributes alone; its value is then empty and must be tested before
    // use.
    EXPECT_FALSE(resource.messages[1].value);
    EXPECT_EQ(resource.messages[1].attributes.size(), 2u);
}

TEST(FluentParser, DedentsMultilinePatterns) {
    struct Case { const char* source; const char* text; };
    // The smallest indent of the continuation lines is removed: indents of 4 and 6 leave "two"
    // with 2 spaces. Text on the line of the equals sign takes no part in that. Blank lines inside
    // a pattern stay, trailing blanks go, and CRLF reads as a plain newline.
    const Case cases[] = {
        {"a = one\n    two\n", "one\ntwo"},
        {"a =\n    one\n      two\n", "one\n  two"},
        {"a = one\n\n    two   \n\n", "one\n\ntwo"},
        {"a =\n  { $x }\n  text\n", "{}\ntext"},
        {"a = one\r\n  two\r\n", "one\ntwo"},
        {"a = { $x }\n{ $y }\n", "{}\n{}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        auto [resource, errors] = parse(c.source);
        EXPECT_TRUE(errors.empty());
        ASSERT_EQ(resource.messages.size(), 1u);
        EXPECT_EQ(text_of(*resource.messages[0].value), c.text);
    }
}

TEST(FluentParser, BrokenEntriesBecomeJunkAndTheRestSurvives) {
    struct Case { const char* source; std::vector<std::string> ids; std::size_t errors; };
    // The error count is per broken entry, not per bad line: the indented "more junk" belongs to
    // the entry above it, and reading resumes at "after". A select without a default variant is
    // junk as a whole, closing brace included. Repeated ids are no syntax error, so both "dup"
    // messages are kept in source order.
    const Case cases[] = {
        {"ok = fine\nbroken = { $x\nalso = good\n", {"ok", "also"}, 1},
        {"novalue =\nnext = yes\n", {"next"}, 1},
        {"bad = }\n  more junk\nafter = x\n", {"after"}, 1},
        {"lower = { number($x) }\nx = y\n", {"x"}, 1},
        {"sel = { $n ->\n  [one] One\n}\nz = z\n", {"z"}, 1},
        {"sel = { msg ->\n *[a] A\n}\n", {}, 1},
        {"#nospace\nq = q\n", {"q"}, 1},
        {"1abc = x\nq = q\n", {"q"}, 1},
        {"s = { \"unterminated }\nq = q\n", {"q"}, 1},
        {"t = { -term.attr }\nq = q\n", {"q"}, 1},
        {"f = { F(a: 1, a: 2) }\nq = q\n", {"q"}, 1},
        {"dup = first\ndup = second\n", {"dup", "dup"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        auto [resource, errors] = parse(c.source);
        EXPECT_EQ(message_ids(resource), c.ids);
        EXPECT_EQ(errors.size(), c.errors);
    }
}

TEST(FluentParser, ReadsSelectExpressionsAndCalls) {
    auto [resource, errors] = parse(
        "emails = { $n ->\n"
        "    [0] No mail\n"
        "    [one] One mail\n"
        "   *[other] { NUMBER($n, minimumFractionDigits: 1) } mails\n"
        "}\n"
        "s = { \"\\u00E9\\\\\\\"\" }\n");
    // The streamed errors[0] is evaluated only when the assertion fails, and then the list has an
    // entry.
    ASSERT_TRUE(errors.empty()) << errors[0].message;
    const auto& select = *resource.messages[0].value->elements[0].placeable;
    ASSERT_EQ(select.kind, Expression::Kind::Select);
    EXPECT_EQ(select.variants.size(), 3u);
    // The index counts from zero in source order: [0], [one], then the starred [other] at 2.
    EXPECT_EQ(select.default_variant, 2u);
    EXPECT_TRUE(select.variants[0].numeric_key);
    const auto& call = *select.variants[2].value.elements[0].placeable;
    EXPECT_EQ(call.kind, Expression::Kind::Function);
    EXPECT_EQ(call.arguments->named[0].name, "minimumFractionDigits");
    EXPECT_EQ(resource.messages[1].value->elements[0].placeable->name, "\u00E9\\\"");
}

std::string repeated(std::string_view part, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += part;
    return text;
}

// Nested placeables, calls and selects, `depth` levels deep, in message "m".
std::string nested_message(std::string_view shape, std::size_t depth) {
    // Depth 2 gives "{ { $x } }" for placeables and "{ F(F(1)) }" for calls; other shape names
    // fall through to selects.
    if (shape == "placeables") return "m = " + repeated("{ ", depth) + "$x" + repeated(" }", depth) + "\n";
    if (shape == "calls") return "m = { " + repeated("F(", depth) + "1" + repeated(")", depth) + " }\n";
    return "m = " + repeated("{ $x ->\n *[a] ", depth) + "end" + repeated("\n}", depth) + "\n";
}

TEST(FluentParser, NestingBeyondAnyCatalogIsJunkOnAWorkerStack) {
    struct Case { const char* shape; std::size_t depth; bool parses; };
    const Case cases[] = {
        {"placeables", 20, true}, {"calls", 20, true}, {"selects", 20, true},
        {"placeables", 10'000, false}, {"calls", 10'000, false}, {"selects", 10'000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.shape) + " " + std::to_string(c.depth));
        std::string source = "before = x\n" + nested_message(c.shape, c.depth) + "after = y\n";
        // Unbounded recursion would overflow this stack and kill the whole test program, so the
        // parser has to stop by itself.
        kuv::testing::on_thread_with_stack(2 * 1024 * 1024, [&] {
            auto [resource, errors] = parse(source);
            if (c.parses) {
                EXPECT_TRUE(errors.empty());
                EXPECT_EQ(message_ids(resource), (std::vector<std::string>{"before", "m", "after"}));
                return;
            }
            // The assertion leaves only the lambda, so the remaining shapes still run.
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].message.find("nested"), std::string::npos) << errors[0].message;
            EXPECT_EQ(message_ids(resource), (std::vector<std::string>{"before", "after"}));
        });
    }
}

} // namespace
} // namespace kuv::fluent
