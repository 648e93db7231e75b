// The Fluent parser and resolver against the reference implementation: the
// same sources and arguments go through both and the results must agree.
// Isolation marks are compared apart (the reference isolates every
// placeable, ours leaves out message and term references and string
// literals, as fluent-rs does), and numbers are compared apart from text
// because the two sides carry different versions of the locale data.
// Left out on purpose, where the two differ by design: a missing attribute
// reference (ours names the attribute, "{msg.attr}"), NUMBER's "type",
// "style" and "useGrouping" texts (the reference lets catalogs set none of
// them) and ties in rounding (ours rounds half to even, Intl half away from
// zero); the unit tests cover those.
#include <kuv/localization/functions.hpp>
#include <kuv/localization/pseudo.hpp>

#include <kuv/base/env.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace kuv::localization {
namespace {

using nlohmann::json;

// An empty KUV_FLUENT_PEER_DIR counts as unset. If HOME is missing too, the path becomes the
// relative .cache/kuv-test-peers/fluent, looked up from the working directory.
std::filesystem::path peer_dir() {
    if (auto dir = env::get("KUV_FLUENT_PEER_DIR"); dir && !dir->empty()) return *dir;
    return std::filesystem::path(env::get("HOME").value_or("")) / ".cache/kuv-test-peers/fluent";
}

// Runs the reference implementation over the cases and returns its results.
json run_reference(const json& cases) {
    auto modules = peer_dir() / "node_modules/@fluent";
    if (!std::filesystem::exists(modules / "bundle") || !std::filesystem::exists(modules / "syntax"))
        throw std::runtime_error("the reference Fluent packages are missing; run scripts/setup");
    // Declared before the pipe and therefore destroyed after it: pclose waits for node to exit, so
    // the directory object outlives the process that reads the input file.
    kuv::testing::TempDir dir;
    auto input = dir.path() / "cases.json";
    // The stream is a temporary, flushed and closed at the end of this statement; a named one
    // could still hold cases in its buffer when node opens the file.
    std::ofstream(input) << cases.dump();
    std::string command = "node '" KUV_FLUENT_REFERENCE_SCRIPT "' '" + peer_dir().string() + "' '" + input.string() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    // A null pipe means the shell could not be started. If only node is absent, the shell still
    // runs, the output stays empty and the JSON parse below throws.
    if (!pipe) throw std::runtime_error("cannot start node");
    std::string output;
    char buffer[4096];
    while (std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, count);
    return json::parse(output);
}

// The test tables fill this by position, so the order of the fields matters and a new one belongs
// at the end with a default. A braced {{"name", "Ada"}} becomes the JSON object {"name": "Ada"},
// because its inner list is a pair that starts with a string. A null attribute selects the
// message's own value.
struct FormatCase {
    const char* source;
    const char* id;
    json args = json::object();
    const char* locale = "en";
    const char* attribute = nullptr;
};

struct Formatted {
    std::string text;
    std::vector<std::string> errors;
};

// Builds a fresh bundle per case, so cases cannot see each other's messages. Gives nothing when
// the message, its value or the wanted attribute does not exist, which compare_formatting sets
// against a null text from the reference.
std::optional<Formatted> format_ours(const FormatCase& c) {
    fluent::Bundle bundle(c.locale);
    equip_bundle(bundle);
    bundle.add_resource(fluent::parse(c.source).first);
    const auto* message = bundle.message(c.id);
    if (!message) return std::nullopt;
    const fluent::Pattern* pattern = message->value ? &*message->value : nullptr;
    if (c.attribute) {
        // The value is dropped first, so that a missing attribute gives no result instead of the
        // message's value. If an id occurs twice the last one wins, since the loop does not stop
        // at a match.
        pattern = nullptr;
        for (const auto& attribute : message->attributes)
            if (attribute.id == c.attribute) pattern = &attribute.value;
    }
    if (!pattern) return std::nullopt;
    fluent::Args args;
    for (const auto& [name, value] : c.args.items()) {
        // JSON integers become doubles too, so 3 arrives as 3.0. A value that is not a number must
        // be a string; a boolean, null or list makes get throw.
        if (value.is_number()) args[name] = fluent::Number{value.get<double>(), {}};
        else args[name] = value.get<std::string>();
    }
    Formatted formatted;
    formatted.text = strip_isolation_marks(bundle.format_pattern(*pattern, &args, formatted.errors));
    return formatted;
}

// No-break and narrow no-break spaces, which locale data versions swap.
std::string normalize_spaces(std::string text) {
    // The search starts over after each replacement and still ends, because the plain space put in
    // contains neither sequence. Both spaces take several bytes in UTF-8: "1", U+202F, "234"
    // shrinks from seven bytes to five.
    for (std::string_view space : {"\u202F", "\u00A0"}) {
        for (auto at = text.find(space); at != std::string::npos; at = text.find(space)) text.replace(at, space.size(), " ");
    }
    return text;
}

json format_reference(const std::vector<FormatCase>& cases) {
    json requests = json::array();
    for (const auto& c : cases) {
        json request{{"kind", "format"}, {"source", c.source}, {"id", c.id}, {"args", c.args}, {"locale", c.locale}};
        // The key is left out when unset, because a JSON string cannot be built from a null
        // pointer.
        if (c.attribute) request["attribute"] = c.attribute;
        requests.push_back(request);
    }
    return run_reference(requests);
}

std::string case_name(const FormatCase& c) {
    return std::string(c.source) + " args " + c.args.dump() + " in " + c.locale;
}

void compare_formatting(const std::vector<FormatCase>& cases, bool numbers) {
    json results = format_reference(cases);
    // A short reply must stop here: indexing past the end of a non-const JSON array adds nulls,
    // and the missing results would then pass for messages without text.
    ASSERT_EQ(results.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(case_name(cases[i]));
        auto ours = format_ours(cases[i]);
        const auto& theirs = results[i]["text"];
        // Both sides must agree on whether there is a text at all before either is read. A
        // mismatch here ends the whole comparison, while differing texts below let the next cases
        // run.
        ASSERT_EQ(ours.has_value(), !theirs.is_null());
        if (!ours) continue;
        if (numbers) EXPECT_EQ(normalize_spaces(ours->text), normalize_spaces(theirs.get<std::string>()));
        else EXPECT_EQ(ours->text, theirs.get<std::string>());
    }
}

TEST(FluentPeer, TextAgreesWithTheReference) {
    // The variant picked shows the plural category. [0] matches the number itself, so zero gives
    // "none" even in Arabic and Welsh, whose category for it, zero, has no variant here.
    const char* plural = "m = { $n ->\n    [0] none\n    [one] one\n    [two] two\n    [few] few\n    [many] many\n   *[other] other\n}\n";
    std::vector<FormatCase> cases = {
        {"m = Hello, { $name }!\n", "m", {{"name", "Ada"}}},
        {"m = Hello, { $name }!\n", "m"},
        {"m =\n    Line one\n    Line two\n\n    Line four\n", "m"},
        {"m =\n    a\n      b\n    c\n", "m"},
        {"m = Start\n    continued { $x }\n        deeper\n", "m", {{"x", "X"}}},
        {"m = { $a }\n{ $b }\n", "m", {{"a", "A"}, {"b", "B"}}},
        {"m = { \"\\u00E9\" } { \"\\\"q\\\"\" } { \"{\" } { \"\\\\\" }\n", "m"},
        {"m = { { $x } } and { \"lit\" }\n", "m", {{"x", "nested"}}},
        {"-brand = { $case ->\n   *[nom] Ostrel\n    [gen] Ostrels\n}\n    .gender = n\nm = { -brand } / { -brand(case: \"gen\") }\n",
         "m"},
        {"-brand = Ostrel\n    .gender = n\nm = { -brand.gender ->\n    [n] neuter\n   *[other] other\n}\n", "m"},
        {"other = Other\n    .title = Title\nm = { other } { other.title } { other.missing }\n", "m"},
        {"m = { nope } { -nope } { NOPE() } { $missing }\n", "m"},
        {"m = { $s ->\n    [a] A\n   *[b] B\n}\n", "m", {{"s", "a"}}},
        {"m = { $s ->\n    [a] A\n   *[b] B\n}\n", "m", {{"s", "zzz"}}},
        {"m = { $s ->\n    [a] A\n   *[b] B\n}\n", "m"},
        {"m = { 1 ->\n    [one] literal one\n   *[other] other\n}\n", "m"},
        {"m = { \"x\" ->\n    [x] string x\n   *[other] other\n}\n", "m"},
        {"m = One\r\n    two\r\n", "m"},
        {"m = Text   \n", "m"},
        {"m =\n    .title = Only an attribute\n", "m", json::object(), "en", "title"},
        {"m = { $n ->\n    [one] { $n } file\n   *[other] { $n } files\n}\n", "m", {{"n", 3}}},
        {"m = first\nm = second\n", "m"},
        {"a = { b }\nb = { c }\nc = deep { $x }\nm = { a }\n", "m", {{"x", "end"}}},
    };
    // Ten numbers in seven locales add 70 cases. The values tell the rules apart: Russian puts 11
    // under many but 21 under one, and 1.5 is one in French but other in English.
    for (double n : {0.0, 1.0, 2.0, 3.0, 5.0, 11.0, 21.0, 22.0, 100.0, 1.5}) {
        for (const char* locale : {"en", "pl", "ar", "ru", "fr", "ja", "cy"})
            cases.push_back({plural, "m", {{"n", n}}, locale});
    }
    // Exact comparison is enough here: the one number printed, in "3 files", has no grouping or
    // decimal separator.
    compare_formatting(cases, false);
}

TEST(FluentPeer, NumbersAgreeWithTheReference) {
    // Rounding to no fraction digits makes 3.5 a tie, yet half to even and half away from zero
    // both give 4. With 2.5 they would give 2 and 3, so a new case must avoid such values.
    std::vector<FormatCase> cases = {
        {"m = { $n }\n", "m", {{"n", 1234.5678}}},
        {"m = { $n }\n", "m", {{"n", 1234.5678}}, "de"},
        {"m = { $n }\n", "m", {{"n", 1234567.891}}, "fr"},
        {"m = { $n }\n", "m", {{"n", -0.5}}},
        {"m = { 1.50 } { -3 }\n", "m"},
        {"m = { NUMBER($n, minimumFractionDigits: 2) }\n", "m", {{"n", 3}}},
        {"m = { NUMBER($n, maximumFractionDigits: 0) }\n", "m", {{"n", 3.5}}},
        {"m = { NUMBER($n, maximumFractionDigits: 1) }\n", "m", {{"n", 0.1234}}},
        {"m = { NUMBER($n, minimumIntegerDigits: 3) }\n", "m", {{"n", 7}}},
        {"m = { NUMBER($n, maximumSignificantDigits: 2) }\n", "m", {{"n", 1234.5}}},
        {"m = { NUMBER($n, minimumSignificantDigits: 4) }\n", "m", {{"n", 1.5}}},
        {"m = { $n } items\n", "m", {{"n", 1000000}}, "ar-EG"},
    };
    compare_formatting(cases, true);
}

// Only the descriptions are compared: the reference writes a failed call
// with its arguments ("{NUMBER($x)}"), ours without ("{NUMBER()}").
TEST(FluentPeer, ErrorsAgreeWithTheReference) {
    std::vector<FormatCase> cases = {
        {"m = { NUMBER() }\n", "m"},
        {"m = { NUMBER(\"abc\") }\n", "m"},
        {"m = { DATETIME() }\n", "m"},
        {"m = { NUMBER($missing) }\n", "m"},
        {"m = { DATETIME($missing) }\n", "m"},
        {"m = { NUMBER($n) } { NOPE() } { nope } { $missing }\n", "m", {{"n", 3}}},
        {"-t = { NUMBER($x) }\nm = { -t }\n", "m"},
        {"a = { b }\nb = { a }\nm = { a }\n", "m"},
    };
    json results = format_reference(cases);
    ASSERT_EQ(results.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(case_name(cases[i]));
        auto ours = format_ours(cases[i]);
        // Each source defines m with a value, so an empty result means that it was not parsed or
        // loaded; without this stop the next line would dereference an empty optional.
        ASSERT_TRUE(ours);
        EXPECT_EQ(ours->errors, results[i]["errors"].get<std::vector<std::string>>());
    }
}

TEST(FluentPeer, JunkRecoveryAgreesWithTheReferenceParser) {
    // Many sources put a sound entry after a faulty one, so the ids show where parsing resumes. In
    // the first, the placeable in "broken" is never closed: that entry becomes junk and parsing
    // picks up at the next line that can start an entry, leaving the ids ok and also.
    const char* sources[] = {
        "ok = fine\nbroken = { $x\nalso = good\n",
        "novalue =\nnext = yes\n",
        "bad = }\n  more junk\nafter = x\n",
        "lower = { number($x) }\nx = y\n",
        "sel = { $n ->\n  [one] One\n}\nz = z\n",
        "sel = { msg ->\n *[a] A\n}\nq = q\n",
        "#nospace\nq = q\n",
        "1abc = x\nq = q\n",
        "s = { \"unterminated }\nq = q\n",
        "t = { -term.attr }\nq = q\n",
        "f = { F(a: 1, a: 2) }\nq = q\n",
        "f = { F(a: 1, 2) }\nq = q\n",
        "-term =\nq = q\n",
        "m = { $x ->\n *[a] A\n *[b] B\n}\nq = q\n",
        "m = text\n  .attr\nq = q\n",
        "m = { \"\\q\" }\nq = q\n",
        "m = {}\nq = q\n",
        "m = { $x ->\n   [a] A\n  *[b] B\n }\nq = q\n",
        "  indented = no\nq = q\n",
        "m = ok\n# comment\n## group\n### resource\n-t = term\nq = { -t }\n",
        "m = a\n\n\n   \nn = b\n",
        "m = {$x ->\n[a] A\n*[b] B\n}\nq = q\n",
    };
    json requests = json::array();
    for (const char* source : sources) requests.push_back({{"kind", "parse"}, {"source", source}});
    json results = run_reference(requests);
    ASSERT_EQ(results.size(), std::size(sources));
    for (std::size_t i = 0; i < std::size(sources); ++i) {
        SCOPED_TRACE(sources[i]);
        auto [resource, errors] = fluent::parse(sources[i]);
        // Messages and terms go into separate lists, so order is checked within each kind but not
        // between the two.
        std::vector<std::string> ids, terms;
        for (const auto& message : resource.messages) ids.push_back(message.id);
        for (const auto& term : resource.terms) terms.push_back(term.id);
        EXPECT_EQ(ids, results[i]["ids"].get<std::vector<std::string>>());
        EXPECT_EQ(terms, results[i]["terms"].get<std::vector<std::string>>());
        // Only the count is compared: one error of ours stands for one junk entry, even when the
        // junk spans several lines, as in the third source.
        EXPECT_EQ(errors.size(), results[i]["junk"].get<std::size_t>());
    }
}

} // namespace
} // namespace kuv::localization
