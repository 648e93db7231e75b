/*
 * Checks how a Fluent bundle turns parsed messages into text: isolation marks, variant selection,
 * placeholders for failed parts, the scope of term arguments and the limits on expansion and
 * nesting. The fixture builds a bundle from source text and formats one message at a time,
 * collecting the errors of that call. Functions such as NUMBER are registered by the cases that
 * need them.
 */
#include <kuv/localization/fluent/bundle.hpp>

#include <kuv/testing/fresh_thread.hpp>

#include <gtest/gtest.h>

namespace kuv::fluent {
namespace {

// First strong isolate and pop directional isolate: they keep the direction of an inserted value
// from disturbing the text around it.
constexpr std::string_view fsi = "\u2068";
constexpr std::string_view pdi = "\u2069";

class FluentBundleTest : public ::testing::Test {
protected:
    Bundle make(std::string_view source, std::string language = "en") {
        Bundle bundle(std::move(language));
        // Only the parsed resource is used; the second part of the parse result is dropped, so a
        // syntax error in the source shows up as a missing message.
        bundle.add_resource(parse(source).first);
        return bundle;
    }
    std::string format(const Bundle& bundle, std::string_view id, const Args& args = {}) {
        // Cleared on each call, so a later check of errors speaks only of the latest format.
        errors.clear();
        const Message* message = bundle.message(id);
        EXPECT_TRUE(message && message->value);
        return bundle.format_pattern(*message->value, &args, errors);
    }
    std::vector<std::string> errors;
};

TEST_F(FluentBundleTest, IsolatesPlaceablesThatShareTheirPattern) {
    // An argument is wrapped when it shares its pattern with other text and left bare when it is
    // the whole pattern. In ref, the term, the message reference and the literal get no marks of
    // their own; the only pair comes from the argument inside about.
    auto bundle = make(
        "about = About { $app }\n"
        "alone = { $app }\n"
        "-brand = Ostrel\n"
        "ref = Use { -brand } and { about } and { \"lit\" }\n");
    EXPECT_EQ(format(bundle, "about", {{"app", std::string("Ada")}}),
              std::string("About ") + std::string(fsi) + "Ada" + std::string(pdi));
    EXPECT_EQ(format(bundle, "alone", {{"app", std::string("Ada")}}), "Ada");
    EXPECT_EQ(format(bundle, "ref", {{"app", std::string("X")}}),
              "Use Ostrel and About " + std::string(fsi) + "X" + std::string(pdi) + " and lit");
    bundle.set_use_isolating(false);
    EXPECT_EQ(format(bundle, "about", {{"app", std::string("Ada")}}), "About Ada");
}

TEST_F(FluentBundleTest, SelectsPluralCategoriesAndExactNumbers) {
    auto en = make(
        "n = { $n ->\n  [0] none\n  [one] one\n  *[other] many\n}\n"
        "ord = { NUMBER($n, type: \"ordinal\") ->\n  [one] st\n  [two] nd\n  [few] rd\n *[other] th\n}\n"
        "str = { $s ->\n  [a] A\n *[b] B\n}\n");
    // This stand-alone NUMBER looks only at whether a type is given and then selects ordinal
    // rules; the text of the type is not read.
    en.add_function("NUMBER", [](std::span<const Value> positional, const Args& named) -> Value {
        Number number = std::get<Number>(positional[0]);
        if (named.contains("type")) number.options.type = NumberOptions::Type::Ordinal;
        return number;
    });
    en.set_use_isolating(false);
    struct Case { double n; const char* cardinal; const char* ordinal; };
    // 0 takes the exact [0] variant. As ordinals, 21 follows 1 and gives st, but 11 is an
    // exception and gives th. 1.5 is neither singular nor a usual ordinal, so both columns show
    // the default.
    const Case cases[] = {{0, "none", "th"}, {1, "one", "st"}, {2, "many", "nd"}, {3, "many", "rd"},
                          {11, "many", "th"}, {21, "many", "st"}, {1.5, "many", "th"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(format(en, "n", {{"n", Number{c.n, {}}}}), c.cardinal);
        EXPECT_EQ(format(en, "ord", {{"n", Number{c.n, {}}}}), c.ordinal);
    }
    Number one_point_zero{1, {}};
    // A visible fraction digit changes the English category: 1 is singular, but 1.0 is not.
    one_point_zero.options.minimum_fraction_digits = 1;
    EXPECT_EQ(format(en, "n", {{"n", one_point_zero}}), "many");
    EXPECT_EQ(format(en, "str", {{"s", std::string("a")}}), "A");
    // A missing argument matches no variant, so the default one is shown.
    EXPECT_EQ(format(en, "str", {}), "B");

    // Polish separates 3 and 22 (few) from 5 (many), and fractions fall under other. Isolation is
    // still on here, but the selection is the whole pattern, so no marks appear.
    auto pl = make("n = { $n ->\n  [one] jeden\n  [few] kilka\n  [many] wiele\n *[other] inne\n}\n", "pl");
    const std::pair<double, const char*> polish[] = {{1, "jeden"}, {3, "kilka"}, {5, "wiele"}, {22, "kilka"}, {1.5, "inne"}};
    for (const auto& [n, text] : polish) EXPECT_EQ(format(pl, "n", {{"n", Number{n, {}}}}), text);

    // Arabic has categories of its own for 0 and 2, and 5 belongs to few.
    auto ar = make("n = { $n ->\n  [zero] z\n  [two] t\n  [few] f\n *[other] o\n}\n", "ar");
    EXPECT_EQ(format(ar, "n", {{"n", Number{0, {}}}}), "z");
    EXPECT_EQ(format(ar, "n", {{"n", Number{2, {}}}}), "t");
    EXPECT_EQ(format(ar, "n", {{"n", Number{5, {}}}}), "f");
}

TEST_F(FluentBundleTest, FailedPartsShowPlaceholders) {
    auto bundle = make(
        "vars = A { $missing } B\n"
        "msgs = { nope } { nope.attr } { -nope } { NOPE() }\n"
        "attr-only =\n  .title = T\n"
        "noval = { attr-only }\n"
        "cycle-a = { cycle-b }\n"
        "cycle-b = { cycle-a }\n");
    bundle.set_use_isolating(false);
    EXPECT_EQ(format(bundle, "vars"), "A {$missing} B");
    EXPECT_EQ(errors.size(), 1u);
    // Each kind of reference keeps its own notation in the placeholder: message, attribute, term
    // and function. Each failure adds one error, four in all.
    EXPECT_EQ(format(bundle, "msgs"), "{nope} {nope.attr} {-nope} {NOPE()}");
    EXPECT_EQ(errors.size(), 4u);
    // The message exists but has attributes only, so a reference to its value fails like an
    // unknown one.
    EXPECT_EQ(format(bundle, "noval"), "{attr-only}");
    // cycle-a opens cycle-b, which refers back to cycle-a; that second visit is stopped and leaves
    // its name as the text.
    EXPECT_EQ(format(bundle, "cycle-a"), "{cycle-a}");
    EXPECT_FALSE(errors.empty());
}

TEST_F(FluentBundleTest, TermsSeeOnlyTheirOwnArguments) {
    auto bundle = make(
        "-thing = { $case ->\n  [acc] Sache\n *[nom] Ding\n} { $outer }\n"
        "-brand = Ostrel\n  .short = Os\n"
        "m = { -thing(case: \"acc\") }|{ -thing }\n"
        "sel = { -brand.short ->\n  [Os] short\n *[other] long\n}\n"
        "lit = { 42 } { -1.50 } { \"a\\u0041\" }\n");
    bundle.set_use_isolating(false);
    // The first call passes case and gets Sache; the second passes nothing and gets the default
    // Ding. The caller's outer never reaches the term, so its placeholder stays in both, and no
    // error is recorded for it.
    EXPECT_EQ(format(bundle, "m", {{"outer", std::string("X")}}), "Sache {$outer}|Ding {$outer}");
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(format(bundle, "sel"), "short");
    // A number literal keeps its written fraction digits, and the escape in the string literal
    // becomes a capital A.
    EXPECT_EQ(format(bundle, "lit"), "42 -1.50 aA");
}

TEST_F(FluentBundleTest, StopsAfterTooManyPlaceables) {
    std::string source = "a0 = x\n";
    // Each message refers three times to the one before it, so a11 would grow to 3 to the power of
    // 11, or 177147, letters. A short source can thus ask for a huge text, which the limit on
    // placeables prevents.
    for (int i = 1; i < 12; ++i) {
        std::string prev = "a" + std::to_string(i - 1);
        source += "a" + std::to_string(i) + " = { " + prev + " }{ " + prev + " }{ " + prev + " }\n";
    }
    auto bundle = make(source);
    auto text = format(bundle, "a11");
    EXPECT_LT(text.size(), 200u);
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Too many placeables expanded"), errors.end());
}

// A chain of `length` messages, each one nesting the next `depth` levels deep
// in placeables or in calls of F; every entry stays within what the parser
// takes, but the chain resolves as one deep expression.
std::string nested_chain(std::string_view shape, std::size_t length, std::size_t depth) {
    std::string source;
    for (std::size_t i = 0; i < length; ++i) {
        // The first message holds the argument and each later one refers to its predecessor. With
        // length 2 and depth 2 the placeable shape is m0 = { { $x } } and m1 = { { m0 } }.
        std::string inner = i == 0 ? "$x" : "m" + std::to_string(i - 1);
        std::string open, close;
        for (std::size_t level = 0; level < depth; ++level) {
            open += shape == "placeables" ? "{ " : "F(";
            close += shape == "placeables" ? " }" : ")";
        }
        // Calls need one placeable around them to be an expression at all: { F(F($x)) }.
        if (shape != "placeables") open = "{ " + open, close += " }";
        source += "m" + std::to_string(i) + " = " + open + inner + close + "\n";
    }
    return source;
}

TEST_F(FluentBundleTest, DeepReferenceChainsStopWithAnErrorOnAWorkerStack) {
    struct Case { const char* shape; std::size_t length; std::size_t depth; bool formats; };
    // 10 messages of 10 levels make 100 nested levels and must still format; 99 of 90 make 8910
    // and must end in an error.
    const Case cases[] = {
        {"placeables", 10, 10, true}, {"calls", 10, 10, true},
        {"placeables", 99, 90, false}, {"calls", 99, 90, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.shape) + " " + std::to_string(c.length) + " x " + std::to_string(c.depth));
        auto bundle = make(nested_chain(c.shape, c.length, c.depth));
        // Hands its first argument straight through, so calls add depth without changing the text.
        bundle.add_function("F", [](std::span<const Value> positional, const Args&) -> Value {
            return positional.empty() ? Value(Error{}) : positional[0];
        });
        // The last message is the outermost, so formatting it walks the whole chain down to the
        // argument.
        std::string last = "m" + std::to_string(c.length - 1);
        // The small fixed stack is the point of the case: recursion without a depth limit could
        // use it up and end the process before an error is recorded.
        kuv::testing::on_thread_with_stack(2 * 1024 * 1024, [&] {
            auto text = format(bundle, last, {{"x", std::string("end")}});
            if (c.formats) {
                EXPECT_EQ(text, "end");
                EXPECT_TRUE(errors.empty());
                return;
            }
            // Only the word nested is looked for, so the rest of the error text may change freely.
            auto nested = [](const std::string& error) { return error.find("nested") != std::string::npos; };
            EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), nested)) << ::testing::PrintToString(errors);
        });
    }
}

TEST_F(FluentBundleTest, FirstDefinitionWins) {
    Bundle bundle("en");
    // The result lists the ids that were already taken; the later definition is dropped and the
    // first one stays in use.
    auto conflicts = bundle.add_resource(parse("a = first\na = second\n").first);
    EXPECT_EQ(conflicts, std::vector<std::string>{"a"});
    EXPECT_EQ(format(bundle, "a"), "first");
}

} // namespace
} // namespace kuv::fluent
