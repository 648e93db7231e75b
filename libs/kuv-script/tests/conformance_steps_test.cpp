// The pure parts of conformance runs: step labels, the translation of test
// steps into protocol steps, filter patterns, the lenient base64 reader and
// the report's JSON form.
#include "conformance/run_parts.hpp"

#include <kuv/script/conformance.hpp>

#include <kuv/automation/capabilities.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace {

using namespace kuv::test_step;
using kuv::TestStep;
namespace script = kuv::script;
using kuv::script::Json;

// A label is the op followed by what the step acts on, and failed runs put it before their
// message, as in "tap button: ...". The op can differ from the type's name: Screenshot gives
// "shot", HoverLeave gives "hover", and AssertNumber and AssertFlag share "assert_value". Key
// steps name the key and not the element, and A11yAudit leaves its id out.
TEST(ConformanceLabels, EachKindNamesItsOpAndWhatItActsOn) {
    // An empty id still leaves the space after the op, as in "tap ". Steps such as Pause, Respond
    // and AssertPresented give the bare op, although they carry a value.
    const std::pair<TestStep, std::string_view> cases[] = {
        {Tap{"quick_capture"}, "tap quick_capture"},
        {TapAt{.id = "quick_capture", .at = {1, 2}}, "tap quick_capture"},
        {Tap{""}, "tap "},
        {Input{.id = "title", .text = "ignored"}, "input title"},
        {Navigate{"inbox/today"}, "navigate inbox/today"},
        {WaitIdle{}, "wait_idle"},
        {Pause{.secs = 2}, "pause"},
        {Screenshot{"failed"}, "shot failed"},
        {HoverLeave{"row"}, "hover row"},
        {DragVelocity{.id = "card"}, "drag card"},
        {KeyStroke{.id = "field", .key = "Enter"}, "key Enter"},
        {KeyPhase{.id = std::nullopt, .key = "a", .phase = "down"}, "key a"},
        {Pointer{"touch"}, "pointer touch"},
        {DropFiles{.id = "target"}, "drop target"},
        {AssertAnnounced{"Saved"}, "assert_announced Saved"},
        {AssertNumber{.id = "count", .value = 3}, "assert_value count"},
        {AssertFlag{.id = "done", .value = true}, "assert_value done"},
        {AssertRoute{"settings"}, "assert_route settings"},
        {A11yAudit{"panel"}, "a11y_audit"},
        {AssertOpenedUrl{"https://example.org"}, "assert_opened_url https://example.org"},
        {Expand{.id = "outline", .row = "r1"}, "expand outline r1"},
        {NavBack{}, "nav_back"},
        {TreeMove{.id = "tasks", .row = "7", .parent = "3", .index = 1}, "tree_move tasks 7"},
        {ContextMenu{.id = "row", .item = "Delete"}, "context_menu row Delete"},
        {Toolbar{"kuv::search"}, "toolbar kuv::search"},
        {ToolbarSet{.item = "bold", .on = true}, "toolbar bold"},
        {SetDialogMode{kuv::DialogMode::Native}, "dialog_mode"},
        {AssertPresented{"Delete?"}, "assert_presented"},
        {Respond{2}, "respond"},
        {RespondText{"name"}, "respond"},
    };
    for (const auto& [step, label] : cases) {
        SCOPED_TRACE(std::string(label));
        EXPECT_EQ(script::element_label(step), label);
    }
}

TEST(ConformanceTranslation, TestStepsBecomeTheStepsADriverWouldSend) {
    // Colour channels are clamped to 0 to 1, scaled to 255 and rounded: 0.5 gives 127.5 and so 80,
    // 1.2 gives ff, -0.3 gives 00, and 0.999 gives 254.7 and so ff. An empty edge is left out of
    // scroll_to, and a Respond without a button becomes a dismissal.
    const std::pair<TestStep, std::string_view> cases[] = {
        {WaitIdle{}, R"({"op":"wait_idle"})"},
        {NavBack{}, R"({"op":"nav_back"})"},
        {KeyStroke{.id = std::nullopt, .key = "Enter"}, R"({"op":"key","id":null,"key":"Enter"})"},
        {ScrollTo{.id = "list", .edge = ""}, R"({"op":"scroll_to","id":"list"})"},
        {ScrollTo{.id = "list", .edge = "bottom"}, R"({"op":"scroll_to","id":"list","edge":"bottom"})"},
        {SwipeRow{.id = "l", .row = 1, .action = 0, .edge = SwipeEdge::Leading},
         R"({"op":"swipe_row","id":"l","row":1,"action":0,"edge":"leading"})"},
        {SetDialogMode{kuv::DialogMode::Scripted}, R"({"op":"dialog_mode","mode":"scripted"})"},
        {Respond{}, R"({"op":"respond","dismiss":true})"},
        {Respond{2}, R"({"op":"respond","button":2})"},
        {RespondText{"Ada"}, R"({"op":"respond","text":"Ada"})"},
        {AssertNative{.id = "x"}, R"({"op":"assert_native","id":"x","text":null,"number":null,"checked":null,
                                      "enabled":null,"visible":null})"},
        {Screenshot{"initial"}, R"({"op":"screenshot","name":"initial","in_process":true})"},
        {HoverLeave{"row"}, R"({"op":"hover","id":"row","leave":true})"},
        {AssertDisplayed{.id = "card", .offset = Point{3, 4}, .background = Colour{0.5, 0, 1}},
         R"({"op":"assert_displayed","id":"card","tx":3,"ty":4,"background":"#8000ff"})"},
        {AssertDisplayed{.id = "card", .background = Colour{1.2, -0.3, 0.999}},
         R"({"op":"assert_displayed","id":"card","background":"#ff00ff"})"},
        {Touches{.id = "pad", .points = {{1, 2}, {3, 4}}, .phase = "began"},
         R"({"op":"touches","id":"pad","points":[[1,2],[3,4]],"phase":"began"})"},
        {TreeMove{.id = "tasks", .row = "7"}, R"({"op":"tree_move","id":"tasks","row":"7","parent":null,"index":null})"},
    };
    for (const auto& [test_step, json] : cases) {
        SCOPED_TRACE(std::string(json));
        const auto step = script::to_step(test_step);
        ASSERT_TRUE(step) << step.error();
        // The expected text goes through the same reader as a driver's step. The comparison below
        // is then between two steps as the reader understood them, and not between two spellings
        // of the JSON.
        const auto expected = script::Step::from_value(Json::parse(json));
        ASSERT_TRUE(expected) << expected.error();
        EXPECT_EQ(step->to_value(), expected->to_value());
    }
}

TEST(ConformanceTranslation, ARefusedStepNamesItsLabelAndTheReadersMessage) {
    // JSON has no NaN, so the value arrives as null where a number is needed. The label in front
    // tells which step of a test was refused.
    const auto refused = script::to_step(SetValue{.id = "volume", .value = std::nan("")});
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("set_value volume: invalid type: null")) << refused.error();
    // Infinity has no JSON number either. Only the label is checked here, not the reader's
    // wording.
    const auto infinite = script::to_step(Pinch{.id = "map", .scale = std::numeric_limits<double>::infinity()});
    ASSERT_FALSE(infinite);
    EXPECT_TRUE(infinite.error().starts_with("pinch map: ")) << infinite.error();
}

TEST(ConformanceFilter, PatternsMatchWholeNamesWithStarsForAnyRun) {
    // The parts between stars must appear in order without overlapping: "a*a" refuses "a", since
    // one letter cannot serve as both ends, and "a*c*b" refuses "axxbyyc", since no b follows the
    // c. A star may stand for nothing, so "a**b" matches "ab". Letter case counts, and "?" is an
    // ordinary character.
    const std::tuple<std::string_view, std::string_view, bool> cases[] = {
        {"x", "x", true},           {"x", "xy", false},          {"*", "", true},
        {"*", "anything", true},    {"nav-*", "nav-back", true}, {"nav-*", "a-nav-back", false},
        {"a*a", "a", false},        {"a*a", "aa", true},         {"*back", "nav-back", true},
        {"*back", "backup", false}, {"a*b*c", "axxbyyc", true},  {"a*c*b", "axxbyyc", false},
        {"a**b", "ab", true},       {"A*", "apple", false},      {"?", "x", false},
    };
    for (const auto& [pattern, name, matches] : cases) {
        SCOPED_TRACE(std::string(pattern) + " ~ " + std::string(name));
        EXPECT_EQ(script::filter_matches(pattern, name), matches);
    }
}

TEST(ConformanceBase64, LenientDecodingNeverFails) {
    // Only whole groups of four characters are decoded: "TQ==" gives "M", but the loose "TQ" after
    // "TWFu" is dropped. Line breaks are skipped. Characters outside the alphabet count as zero
    // bits, so "!!!!" gives three zero bytes, and that view needs its length spelled out because a
    // plain literal would end at the first of them.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"TWFu", "Man"},         {"TWE=", "Ma"},          {"TQ==", "M"},     {"TW\r\nFu", "Man"},
        {"TWFuTQ", "Man"},       {"", ""},                {"!!!!", std::string_view("\0\0\0", 3)},
    };
    for (const auto& [text, bytes] : cases) {
        SCOPED_TRACE(std::string(text));
        EXPECT_EQ(script::detail::base64_decode_lenient(text), bytes);
    }
}

TEST(ConformanceReport, RecordsKeepTheirMembersInKeyOrderAndLeaveOutWhatIsUnset) {
    script::ConformanceReport report;
    // The first record sets only its name and kind, which shows the defaults: verdict "pass", 0
    // ms, and empty proves and shots that are still written. The members message, reason and
    // native_unread appear only when they are set.
    report.tests.push_back({.name = "passes", .kind = "headless"});
    report.tests.push_back({.name = "skipped", .kind = "gui", .verdict = "skip",
                            .reason = "Cap::TreeMove is Unsupported on this toolkit", .proves = {"kind:kuv.tree"}});
    report.tests.push_back({.name = "fails", .kind = "gui", .verdict = "fail", .message = "broken", .ms = 12,
                            .shots = {"failed"}, .native_unread = {"title text"}});
    report.shots.push_back({.test = "fails", .name = "failed", .png_base64 = "UE5H"});
    // Given out of order on purpose: the output sorts capabilities by name, whereas tests stay in
    // the order they were added.
    report.caps = {{"Tree", "N"}, {"Announce", "-"}, {"AppProgress", "E"}};
    // Compares the exact text, so the alphabetical order of members is part of what is checked,
    // for example "kind" before "message" before "ms".
    EXPECT_EQ(script::to_json_text(report.to_json()),
              R"({"caps":{"Announce":"-","AppProgress":"E","Tree":"N"},)"
              R"("shots":[{"name":"failed","png_base64":"UE5H","test":"fails"}],)"
              R"("tests":[{"kind":"headless","ms":0,"name":"passes","proves":[],"shots":[],"verdict":"pass"},)"
              R"({"kind":"gui","ms":0,"name":"skipped","proves":["kind:kuv.tree"],)"
              R"("reason":"Cap::TreeMove is Unsupported on this toolkit","shots":[],"verdict":"skip"},)"
              R"({"kind":"gui","message":"broken","ms":12,"name":"fails","native_unread":["title text"],)"
              R"("proves":[],"shots":["failed"],"verdict":"fail"}]})");
}

TEST(ConformanceReport, CapabilityNamesSortWithAppProgressBeforeAppearance) {
    EXPECT_EQ(kuv::cap_name(kuv::Cap::TreeMove), "TreeMove");
    EXPECT_EQ(kuv::cap_name(kuv::Cap::HitSlop), "HitSlop");
    std::set<std::string_view> names;
    // A set drops duplicates, so the count below also proves that no two capabilities share a
    // name.
    for (const kuv::Cap cap : kuv::all_caps()) names.insert(kuv::cap_name(cap));
    ASSERT_EQ(names.size(), std::size_t{104});
    const auto progress = std::ranges::distance(names.begin(), names.find("AppProgress"));
    // Names are ordered by character code, where capitals come before small letters: after the
    // shared "App", the P of "AppProgress" sorts ahead of the e of "Appearance". The difference of
    // one says that no other name lies between them.
    EXPECT_EQ(progress + 1, std::ranges::distance(names.begin(), names.find("Appearance")));
}

} // namespace
