/*
 * Checks the YAML text of script documents in two ways: against literal text for the layout, and
 * by loading it with yaml-cpp to see that the values survive. Steps come from JSON through
 * step_of, and a ScriptDocument joins them with header keys into one map, whose "flow" list holds
 * one entry per step. The literal tests pin what flow_entry leaves out or keeps; the read-back
 * test then takes flow_entry as its expected value, so it relies on them.
 */
#include <kuv/script-protocol/format.hpp>

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

namespace {

using kuv::script::Json;
using kuv::script::Step;
using kuv::script::format::ScriptDocument;
using kuv::script::format::ScriptStep;
namespace op = kuv::script::op;

// Dereferences the decoded result without looking at it, so the text must be a step that the
// reader accepts.
Step step_of(std::string_view text) { return *Step::from_value(Json::parse(text)); }

// Compares a YAML node read back by yaml-cpp with the JSON value written.
void expect_reads_back(const YAML::Node& node, const Json& value) {
    switch (value.type()) {
    case Json::value_t::object:
        ASSERT_TRUE(node.IsMap() || (value.empty() && node.IsMap()));
        // Equal sizes together with a lookup of every expected key rule out extra keys as well as
        // lost ones. The order of keys is not compared.
        ASSERT_EQ(node.size(), value.size());
        for (const auto& [key, member] : value.items()) {
            SCOPED_TRACE(key);
            // A failed ASSERT returns from this call only; the callers further up the recursion go
            // on with their next member.
            ASSERT_TRUE(node[key]);
            expect_reads_back(node[key], member);
        }
        break;
    case Json::value_t::array:
        ASSERT_TRUE(node.IsSequence());
        ASSERT_EQ(node.size(), value.size());
        for (std::size_t i = 0; i < value.size(); ++i) expect_reads_back(node[i], value[i]);
        break;
    case Json::value_t::null: EXPECT_TRUE(node.IsNull()); break;
    // yaml-cpp tags a plain scalar "?" and a quoted one "!". The tag check is needed because a
    // quoted "true" would also convert to a bool.
    case Json::value_t::boolean: EXPECT_EQ(node.as<bool>(), value.get<bool>()); EXPECT_EQ(node.Tag(), "?"); break;
    case Json::value_t::string: {
        EXPECT_EQ(node.as<std::string>(), value.get<std::string>());
        // A plain scalar must not resolve to anything but a string.
        if (node.Tag() == "?") {
            // Quoted scalars skip these conversions, since the quotes already make them strings. A
            // plain yes or 1e3 would convert here and fail, showing that the writer left out
            // quotes it needs.
            bool as_bool = false;
            double as_number = 0;
            EXPECT_FALSE(YAML::convert<bool>::decode(node, as_bool));
            EXPECT_FALSE(YAML::convert<double>::decode(node, as_number));
            EXPECT_FALSE(node.IsNull());
        }
        break;
    }
    // Numbers of every kind are compared as doubles, so 1 and 1.0 count as equal here.
    default: EXPECT_EQ(node.as<double>(), value.get<double>());
    }
}

TEST(ScriptDocument, RecordedStepsAsFlowEntries) {
    // The tap's unset position is left out of the entry, while its false flag and empty list are
    // written. An operation with nothing to write gets null in place of a map.
    std::vector<Step> steps{step_of(R"({"op":"tap","id":"quick_capture","repeat":1})"), Step(op::WaitIdle{})};
    EXPECT_EQ(kuv::script::format::write_document(steps),
              "flow:\n"
              "- tap:\n"
              "    id: quick_capture\n"
              "    if_present: false\n"
              "    modifiers: []\n"
              "    repeat: 1\n"
              "- wait_idle: null\n");
    EXPECT_EQ(kuv::script::format::write_document({}), "flow: []\n");
}

TEST(ScriptDocument, HeaderKeysAndStopOnFailure) {
    ScriptDocument document;
    // The "on_failure" header key is not copied to the text: the stop_on_failure flag alone
    // decides whether that key appears. The remaining keys are sorted together with "flow", which
    // is why z comes after it.
    document.header_keys = Json{{"on_failure", "continue"}, {"app", "ostrel"}, {"z", 1}};
    EXPECT_EQ(document.to_yaml(), "app: ostrel\nflow: []\nz: 1\n");
    document.stop_on_failure = true;
    EXPECT_EQ(document.to_yaml(), "app: ostrel\nflow: []\non_failure: stop\nz: 1\n");
}

TEST(ScriptDocument, FlowEntries) {
    struct Case { ScriptStep step; std::string_view entry; };
    // The second part of a ScriptStep holds extra members beside the decoded step. An extra
    // "native":true does not override the step's own false flag, so nav_back stays null. An extra
    // null for timeout_secs is written, although an unset one is normally left out, and an unknown
    // member such as note is kept.
    const Case cases[] = {
        {{step_of(R"({"op":"undo"})")}, R"({"undo":null})"},
        {{step_of(R"({"op":"nav_back"})")}, R"({"nav_back":null})"},
        {{step_of(R"({"op":"nav_back"})"), Json{{"native", true}}}, R"({"nav_back":null})"},
        {{step_of(R"({"op":"screenshot","name":"s"})")}, R"({"screenshot":{"in_process":true,"name":"s"}})"},
        {{step_of(R"({"op":"wait_for","id":"a"})")}, R"({"wait_for":{"id":"a"}})"},
        {{step_of(R"({"op":"wait_for","id":"a"})"), Json{{"timeout_secs", nullptr}}},
         R"({"wait_for":{"id":"a","timeout_secs":null}})"},
        {{step_of(R"({"op":"wait_for","id":"a"})"), Json{{"note", "x"}}}, R"({"wait_for":{"id":"a","note":"x"}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(kuv::script::to_json_text(c.step.flow_entry()), c.entry);
    }
}

TEST(ScriptDocument, FlowEntryLinesAreTheOnlyOnesStartingWithDash) {
    // These steps hold nested lists and an item whose text begins with "- ", the places where a
    // further line could start with a dash.
    std::vector<Step> steps{step_of(R"({"op":"tap","id":"a","modifiers":["shift","ctrl"]})"),
                            step_of(R"({"op":"touches","id":"a","points":[[1,2],[3,4]]})"),
                            step_of(R"({"op":"menu","path":["File","Recent"],"item":"- x"})")};
    std::string text = kuv::script::format::write_document(steps);
    std::size_t entries = 0;
    // Visits the start of each line. The loop ends only because the text ends with a newline: the
    // last find gives size - 1, and at becomes size. With no final newline, npos + 1 would wrap to
    // 0 and the walk would start over.
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        if (text.compare(at, 2, "- ") == 0) ++entries;
    }
    EXPECT_EQ(entries, steps.size()) << text;
}

TEST(ScriptDocument, TextReadsBackAsTheSameValue) {
    const std::string awkward[] = {"yes", "No", "on", "OFF", "y", "true", "null", "~", "", " lead", "trail ",
                                   "a: b", "# c", "- d", "1", "0x1F", "1e3", ".inf", "1_000", "@x", "`x`",
                                   "'q'", "\"dq\"", "a\\b", "tab\tline\nbreak\r", "\x01\x7f", "\u0085\u2028\u2029",
                                   "\u00e9\U0001F600", "[x]", "{y}", "*ref", "&anchor", "!tag", "%dir", "|", ">",
                                   "kuv::search", "row:a%20b", "plain_word", "with space"};
    ScriptDocument document;
    Json header = Json::object();
    Json list = Json::array();
    for (std::size_t i = 0; i < std::size(awkward); ++i) {
        header["k" + std::to_string(i)] = awkward[i];
        // Each string is also used as a key, since keys need the same quoting as values. The
        // numbers start at -5 for the first string, so negative numbers, zero and positive numbers
        // are all written.
        header[awkward[i].empty() ? "empty" : awkward[i]] = static_cast<std::int64_t>(i) - 5;
        list.push_back(awkward[i]);
    }
    header["list"] = list;
    header["nested"] = Json::parse(R"([[1,[2.5,{"a":[]}]],{},{"b":{"c":[true,false,null,-0.5,1e300]}}])");
    document.header_keys = header;
    document.steps.push_back(ScriptStep{step_of(R"({"op":"input","id":"f","key":"k","args":{"count":3,"name":"yes"}})")});
    document.steps.push_back(ScriptStep{step_of(R"({"op":"drag","id":"d","from":[0,1e-7],"to":[1e30,-2]})")});

    std::string text = document.to_yaml();
    SCOPED_TRACE(text);
    YAML::Node root = YAML::Load(text);
    // The expected root is the header plus "flow" and nothing else. As the size of the root map is
    // compared too, a stray on_failure key would fail the test.
    Json expected = header;
    Json flow = Json::array();
    for (const auto& step : document.steps) flow.push_back(step.flow_entry());
    expected["flow"] = flow;
    expect_reads_back(root, expected);
}

} // namespace
