/*
 * Tests how Request::from_json reads one line: which lines it refuses, with what message and at
 * which column, and which forms it accepts. The refusal table compares whole error texts, so a
 * change of wording or position fails it. The other tests cover the list of op names, the object
 * and array forms, string escapes, the place of op among the members, nesting depth and the form
 * of numbers. Each test builds its own lines and leaves no state behind for the next.
 */
#include <kuv/script-protocol/request.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

using kuv::script::Request;
using kuv::script::Step;

// The column is kept apart from the message so that it can be checked by counting characters in
// the line; the test joins the two.
struct RefusedLine {
    std::string line;
    std::string message;
    std::size_t column;
};

// The table also fixes which fault wins. A step is judged when it ends, before the rest of the
// request: a tap without id is reported even though a second token follows, while after a sound
// tap the second token is the fault.
TEST(RequestLine, RefusalsCarryTheProtocolMessageAndColumn) {
    // Columns count from 1. For the token and the op tag, a wrong number is reported on its last
    // digit, so {"token":5 gives 10, but a wrong array or map is reported one column before its
    // bracket, so [1,2] in the same place gives 9. A repeated token or op is reported on the
    // closing quote of the second name. A field fault waits for the end of the step: with the step
    // last it falls on the request's closing bracket, 33 for a tap without id, and with a comma
    // directly behind the step on the step's own bracket, 32.
    const RefusedLine cases[] = {
        {"", "EOF while parsing a value", 0},
        {"5", "invalid type: integer `5`, expected struct Request", 1},
        {"x", "expected value", 1},
        {R"({"token":"t"})", "missing field `step`", 13},
        {R"({"step":{"op":"undo"}})", "missing field `token`", 22},
        {R"({"token":5,"step":{"op":"wait_idle"}})", "invalid type: integer `5`, expected a string", 10},
        {R"({"token":[1,2]})", "invalid type: sequence, expected a string", 9},
        {R"({"token":"a","token":"b","step":{"op":"undo"}})", "duplicate field `token`", 20},
        {R"({"token":"t","step":{"op":"tap","id":"a"},"token":"u"})", "duplicate field `token`", 49},
        {R"(["t"])", "invalid length 1, expected struct Request with 2 elements", 5},
        {R"([])", "invalid length 0, expected struct Request with 2 elements", 2},
        {R"({"token":"t","step":{"op":"undo"}} x)", "trailing characters", 36},
        {R"(["t",{"op":"undo"},])", "trailing comma", 20},
        {R"(["t",{"op":"undo"} 5])", "trailing characters", 20},
        {R"(["t",{"op":"undo"})", "EOF while parsing a list", 18},
        // The tag.
        {R"({"token":"t","step":{"op":7}})", "invalid type: integer `7`, expected variant identifier", 27},
        {R"({"token":"t","step":{"op":{}}})", "invalid type: map, expected variant identifier", 26},
        {R"({"token":"t","step":[7]})", "invalid type: integer `7`, expected variant identifier", 22},
        {R"({"token":"t","step":"tap"})", "invalid type: string \"tap\", expected internally tagged enum Step", 25},
        {R"({"token":"t","step":{"op":"tap","op":"tap"}})", "duplicate field `op`", 36},
        {R"({"token":"t","step":{"id":"a"}})", "missing field `op`", 30},
        {R"({"token":"t","step":[]})", "missing field `op`", 22},
        // Faults of the fields: just after the step and the request's closing bracket.
        {R"({"token":"t","step":{"op":"tap"}})", "missing field `id`", 33},
        {R"({"step":{"op":"tap"} ,"token":"t"})", "missing field `id`", 21},
        {R"({"token":"t","step":{"op":"tap"},"token":"u"})", "missing field `id`", 32},
        {R"(["t",["tap"]])", "invalid length 0, expected struct variant Step::Tap with 5 elements", 13},
        {R"(["t",["undo",1]])", "invalid length 1, expected 0 elements in sequence", 16},
        {R"(["t",["pointer","mouse",2]])", "invalid length 2, expected 1 element in sequence", 27},
        {R"(["t",["submit"]])", "invalid length 0, expected struct variant Step::Submit with 1 element", 16},
        {R"({"token":"t","step":{"op":"tap","id":"a","at":[1]}})", "invalid length 1, expected an array of length 2", 51},
        {R"({"token":"t","step":{"op":"tap","id":"a","at":[1,2,3]}})", "invalid length 3, expected 2 elements in sequence", 55},
        {R"({"token":"t","step":{"op":"tap","id":"a","at":{"x":1}}})", "invalid type: map, expected an array of length 2", 55},
        {R"({"token":"t","step":{"op":"tap","id":"a","repeat":-1}})", "invalid value: integer `-1`, expected u32", 54},
        {R"({"token":"t","step":{"op":"tap","id":"a","repeat":4294967296}})", "invalid value: integer `4294967296`, expected u32", 62},
        {R"({"token":"t","step":{"op":"tap","id":"a","repeat":1.5}})", "invalid type: floating point `1.5`, expected u32", 55},
        {R"({"token":"t","step":{"op":"tap","id":"a","if_present":null}})", "invalid type: null, expected a boolean", 60},
        {R"({"token":"t","step":{"op":"tap","id":"a","id":"a"}})", "duplicate field `id`", 51},
        {R"({"token":"t","step":{"op":"activate","id":"a","index":-1}})", "invalid value: integer `-1`, expected usize", 58},
        {R"({"token":"t","step":{"op":"memory_watch","interval_ms":1e3}})", "invalid type: floating point `1000.0`, expected u64", 60},
        {R"({"token":"t","step":{"op":"respond","button":9223372036854775808}})", "invalid value: integer `9223372036854775808`, expected i64", 66},
        {R"({"token":"t","step":{"op":"sample_pixel","id":"a","x":0,"y":0,"color":"#fff","tolerance":256}})", "invalid value: integer `256`, expected u8", 94},
        {R"({"token":"t","step":{"op":"run_tests","shots":"Always"}})", "unknown variant `Always`, expected one of `never`, `on-failure`, `always`", 56},
        {R"({"token":"t","step":{"op":"dialog_mode","mode":"x"}})", "unknown variant `x`, expected `native` or `scripted`", 52},
        {R"({"token":"t","step":{"op":"run_tests","shots":{"never":1}}})", "invalid type: integer `1`, expected unit", 59},
        {R"({"token":"t","step":{"op":"run_tests","shots":{}}})", "invalid value: map, expected map with a single key", 50},
        {R"({"token":"t","step":{"op":"run_tests","shots":3}})", "invalid type: integer `3`, expected string or map", 49},
        {R"({"token":"t","step":{"op":"memory_usage","fail_if_above":1.5}})", "data did not match any variant of untagged enum Input", 62},
        {R"({"token":"t","step":{"op":"memory_usage","fail_if_above":"1.5b"}})", "memory size must be a non-negative whole byte count within u64, e.g. 500MB, 1G, or 512MiB", 65},
        {R"({"token":"t","step":{"op":"input","id":"a","args":[]}})", "invalid type: sequence, expected a map", 54},
        {R"({"token":"t","step":{"op":"tap","id":"a","modifiers":null}})", "invalid type: null, expected a sequence", 59},
        // Syntax faults: the offending byte counted from 1, or the length at the end.
        {R"({"token":"t" "step":1})", "expected `,` or `}`", 14},
        {R"({"token" "t"})", "expected `:`", 10},
        {R"({"token":tru})", "expected ident", 13},
        {R"({"token":"\x"})", "invalid escape", 12},
        {R"({"token":"\u12G4"})", "invalid escape", 15},
        {R"({"token":01})", "invalid number", 11},
        {R"({"token":1.})", "invalid number", 12},
        {R"({"token":-})", "invalid number", 11},
        {R"({"token":1e400})", "number out of range", 14},
        {"{\"token\":\"a\tb\"}", "control character (\\u0000-\\u001F) found while parsing a string", 12},
        {R"({1:2})", "key must be a string", 2},
        {R"({"token":"t","step":{"op":"undo",}})", "trailing comma", 34},
        {R"({"x":[1,],"token":"t"})", "expected value", 9},
        {R"({"x":{"a":1,},"token":"t"})", "key must be a string", 13},
        {R"({"token":"\udc00"})", "lone leading surrogate in hex escape", 16},
        {R"({"token":"\ud800x"})", "unexpected end of hex escape", 17},
        {R"({"token":"\ud800\u0041"})", "lone leading surrogate in hex escape", 22},
        {R"({"token":"t","step":{"op":"undo"})", "EOF while parsing an object", 33},
        {R"({"token":"abc)", "EOF while parsing a string", 13},
        {R"({"token":"t","step":{"op":"undo","x":[1 2]}})", "expected `,` or `]`", 41},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto request = Request::from_json(c.line);
        // Calling error() on an accepted request would be undefined, so an accepted line ends the
        // test here and the cases after it do not run.
        ASSERT_FALSE(request.has_value());
        EXPECT_EQ(request.error(), c.message + " at line 1 column " + std::to_string(c.column));
    }
}

TEST(RequestLine, UnknownOpListsEveryOperation) {
    // An unknown tag is refused as soon as it is read: column 31 is the closing quote of "zap",
    // not the end of the step.
    auto request = Request::from_json(R"({"token":"t","step":{"op":"zap"}})");
    ASSERT_FALSE(request);
    const std::string& message = request.error();
    // The names are listed in the order of StepRecord's alternatives, so adding or moving one at
    // either end changes these two checks.
    EXPECT_TRUE(message.starts_with("unknown variant `zap`, expected one of `id_catalog`, `id_mounted`, `wait_for`"));
    EXPECT_TRUE(message.ends_with("`size_class`, `resize` at line 1 column 31"));
    std::size_t names = 0;
    // Counts the separators between quoted names. The comma after `zap` does not match, because no
    // backquote follows it, so 69 names give 68 matches.
    for (std::size_t at = message.find("`, `"); at != std::string::npos; at = message.find("`, `", at + 1)) ++names;
    // This number has to follow each operation added or removed.
    EXPECT_EQ(names + 1, 69u);
}

TEST(RequestLine, AcceptsEitherFormAndMemberOrder) {
    // A request may be an object with its members in either order or an array of token and step,
    // and the step has the same two forms of its own. Unknown members are passed over in the
    // request as well as in the step, even when their values are nested.
    const std::string lines[] = {
        R"({"token":"t","step":{"op":"wait_idle"}})",
        R"({"step":{"op":"wait_idle"},"token":"t"})",
        R"(["t",{"op":"wait_idle"}])",
        R"( { "token" : "t" , "extra" : [1, {"a": [null, true, -2.5e3]}], "step" : ["wait_idle"] } )",
        R"({"token":"t","step":{"op":"wait_idle","ignored":{"any":"thing"}}})",
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line);
        auto request = Request::from_json(line);
        ASSERT_TRUE(request) << request.error();
        EXPECT_EQ(request->token, "t");
        EXPECT_TRUE(request->step.get_if<kuv::script::op::WaitIdle>());
    }
}

TEST(RequestLine, TokenEscapesAreResolved) {
    // The last two escapes are a surrogate pair for one character: 0x10000 + 0x3D × 0x400 + 0x200
    // = 0x1F600. The token must hold that character, not two halves.
    auto request = Request::from_json(R"({"token":"a\"\\\/\n\u00e9\ud83d\ude00","step":{"op":"undo"}})");
    ASSERT_TRUE(request) << request.error();
    EXPECT_EQ(request->token, "a\"\\/\n\u00e9\U0001F600");
}

TEST(RequestLine, OpMayComeAfterTheFields) {
    auto first = Request::from_json(R"({"token":"t","step":{"op":"tap","id":"a","repeat":2}})");
    auto last = Request::from_json(R"({"token":"t","step":{"id":"a","repeat":2,"op":"tap"}})");
    ASSERT_TRUE(first && last);
    EXPECT_EQ(first->step, last->step);
    // Two steps that had both lost their repeat value would also compare equal, so the value
    // itself is checked too.
    EXPECT_EQ(first->step.get_if<kuv::script::op::Tap>()->repeat, 2u);
}

// A depth of 2 gives [[]], which makes the innermost array the one at the given depth.
std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(RequestLine, NestingBudgetStopsAtLevel127InsideTheStep) {
    // The request is level 1, the step level 2: a member value may add 125 levels.
    auto line = [](int depth) {
        return R"({"token":"t","step":{"op":"undo","deep":)" + nested_arrays(depth) + "}}";
    };
    EXPECT_TRUE(Request::from_json(line(125)));
    // One array more reaches level 2 + 126 = 128. The member counts against the budget although
    // undo has no field of that name.
    auto refused = Request::from_json(line(126));
    ASSERT_FALSE(refused);
    // The fault lies on the bracket that opens the level too many. The text before the arrays has
    // 40 characters, so the 126th bracket is at column 166.
    const std::size_t opening = std::string(R"({"token":"t","step":{"op":"undo","deep":)").size() + 126;
    EXPECT_EQ(refused.error(), "recursion limit exceeded at line 1 column " + std::to_string(opening));
}

TEST(RequestLine, IgnoredMembersNestWithoutLimit) {
    // An unknown member of the request itself is free of the budget that holds inside the step, so
    // skipping it must not use stack for each level.
    auto line = R"({"skip":)" + nested_arrays(100000) + R"(,"token":"t","step":{"op":"undo"}})";
    EXPECT_TRUE(Request::from_json(line));
}

TEST(RequestLine, NumbersKeepTheirIntegerOrFractionalForm) {
    // Puts the value where tap expects a string, so that the refusal shows how the number was
    // understood. The result is the text before ", expected", or an empty string if the value was
    // accepted.
    auto refused = [](std::string value) {
        auto request = Request::from_json(R"({"token":"t","step":{"op":"tap","id":)" + value + "}}");
        return request ? std::string() : request.error().substr(0, request.error().find(", expected"));
    };
    // An integer cannot keep the sign of zero, so -0 is taken as floating point.
    EXPECT_EQ(refused("-0"), "invalid type: floating point `-0.0`");
    EXPECT_EQ(refused("3.0"), "invalid type: floating point `3.0`");
    EXPECT_EQ(refused("1e30"), "invalid type: floating point `1e30`");
    // This is -2^63, the lowest signed 64-bit value, and the next line has 2^64 - 1, the highest
    // unsigned one; both stay integers.
    EXPECT_EQ(refused("-9223372036854775808"), "invalid type: integer `-9223372036854775808`");
    EXPECT_EQ(refused("18446744073709551615"), "invalid type: integer `18446744073709551615`");
    // 2^64 fits no 64-bit integer and turns to floating point, which shows in the rounded digits.
    EXPECT_EQ(refused("18446744073709551616"), "invalid type: floating point `1.8446744073709552e19`");
    EXPECT_EQ(refused("true"), "invalid type: boolean `true`");
    // The empty result means that this string was accepted as an id, escapes included.
    EXPECT_EQ(refused(R"("a\tb\u0001")"), "");
}

} // namespace
