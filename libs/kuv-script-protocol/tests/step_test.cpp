/*
 * Pins how steps are read from JSON, how they are written back, and which names, numbers and
 * element ids the catalogue gives them. Most tests are tables of literal JSON run through two
 * helpers: decode expects success, and refusal gives back the reader's error text. Accepted forms
 * are compared as Step values, written ones as exact text, so a change in wording, member order or
 * defaults shows up here.
 */
#include <kuv/script-protocol/step.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using kuv::script::Json;
using kuv::script::Step;
namespace op = kuv::script::op;

// The error is streamed only when the expectation fails, so it is not touched on success. After a
// failure a wait_idle step is returned to let the caller go on; two failed decodes would then
// compare equal, but the failures are already recorded.
Step decode(std::string_view text) {
    auto step = Step::from_value(Json::parse(text));
    EXPECT_TRUE(step) << text << ": " << step.error();
    return step ? *step : Step(op::WaitIdle{});
}

// Returns "accepted" when the step decodes, so a missing refusal shows up as a plain text
// mismatch.
std::string refusal(std::string_view text) {
    auto step = Step::from_value(Json::parse(text));
    return step ? std::string("accepted") : step.error();
}

TEST(StepDecode, RefusalsWithoutPosition) {
    struct Case { std::string_view value; std::string_view message; };
    // In the messages about arrays the length leaves out the op name: ["sample_pixel","a",0.5,0.5]
    // counts as 3. Too few elements name the variant and its full field count, while too many give
    // only the number allowed. For memory_usage a negative number and an unreadable size string
    // fail with different messages.
    const Case cases[] = {
        {R"({"Op":"tap","id":"a"})", "missing field `op`"},
        {R"("tap")", R"(invalid type: string "tap", expected internally tagged enum Step)"},
        {R"(null)", "invalid type: null, expected internally tagged enum Step"},
        {R"({"op":true})", "invalid type: boolean `true`, expected variant identifier"},
        {R"([])", "missing field `op`"},
        {R"(["undo",1])", "invalid length 1, expected 0 elements in sequence"},
        {R"({"op":"tap"})", "missing field `id`"},
        {R"({"op":"drag","id":"a","from":[0,0]})", "missing field `to`"},
        {R"({"op":"pointer"})", "missing field `kind`"},
        {R"({"op":"assert_visible"})", "missing field `id`"},
        {R"({"op":"sample_pixel","id":"a","x":0})", "missing field `y`"},
        {R"({"op":"tap","id":null})", "invalid type: null, expected a string"},
        {R"({"op":"tap","id":"a","at":[1,"x"]})", R"(invalid type: string "x", expected f64)"},
        {R"({"op":"set_value","id":"a","value":"5"})", R"(invalid type: string "5", expected f64)"},
        {R"({"op":"run_tests","shots":"Never"})", "unknown variant `Never`, expected one of `never`, `on-failure`, `always`"},
        {R"({"op":"run_tests","shots":{"never":null,"always":null}})", "invalid value: map, expected map with a single key"},
        {R"({"op":"memory_usage","fail_if_above":-1})", "data did not match any variant of untagged enum Input"},
        {R"({"op":"memory_usage","fail_if_above":"abc"})", "memory size must be a non-negative whole byte count within u64, e.g. 500MB, 1G, or 512MiB"},
        {R"({"op":"assert_no_placeholders","allow":null})", "invalid type: null, expected a sequence"},
        {R"(["wait_for"])", "invalid length 0, expected struct variant Step::WaitFor with 2 elements"},
        {R"(["sample_pixel","a",0.5,0.5])", "invalid length 3, expected struct variant Step::SamplePixel with 5 elements"},
        {R"(["memory_watch"])", "invalid length 0, expected struct variant Step::MemoryWatch with 1 element"},
        {R"(["a11y_audit",null,1])", "invalid length 2, expected 1 element in sequence"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(refusal(c.value), c.message);
    }
    // Only the start is compared, because the message goes on to list the other operations. The
    // first name listed is the one numbered 0 in the catalogue.
    EXPECT_TRUE(refusal(R"({"op":"Tap","id":"a"})").starts_with("unknown variant `Tap`, expected one of `id_catalog`"));
}

TEST(StepDecode, EquivalentForms) {
    struct Case { std::string_view a; std::string_view b; };
    // Member order does not matter, unknown members are ignored, and null for an optional field
    // equals leaving it out. A variant may be given as a string or as a map with one key holding
    // null or an empty map. Sizes with "kb" are decimal, so "1.5kb" is 1.5 * 1000 = 1500.
    const Case cases[] = {
        {R"({"op":"tap","id":"a"})", R"({"id":"a","op":"tap"})"},
        {R"({"op":"tap","id":"a"})", R"(["tap","a"])"},
        {R"({"op":"tap","id":"a","at":null,"repeat":null})", R"({"op":"tap","id":"a"})"},
        {R"({"op":"tap","id":"a","unknown":{"x":[1]},"other":1})", R"({"op":"tap","id":"a"})"},
        {R"({"op":"undo","x":1})", R"(["undo"])"},
        {R"({"op":"run_tests","shots":{"never":null}})", R"({"op":"run_tests","shots":"never"})"},
        {R"({"op":"run_tests","shots":{"never":{}}})", R"({"op":"run_tests","shots":"never"})"},
        {R"({"op":"memory_usage","fail_if_above":"1.5kb"})", R"({"op":"memory_usage","fail_if_above":1500})"},
        {R"({"op":"memory_usage","fail_if_above":null})", R"(["memory_usage"])"},
        {R"({"op":"swipe_row","id":"l","row":2})", R"(["swipe_row","l",2,null,0,null,null])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
        EXPECT_EQ(decode(c.a), decode(c.b));
    }
}

TEST(StepDecode, DefaultsOfAbsentFields) {
    auto screenshot = decode(R"({"op":"screenshot","name":"s"})");
    // in_process, shots and expanded have defaults other than false or the first choice, so a
    // reader that merely zeroed absent fields would fail here.
    EXPECT_TRUE(screenshot.get_if<op::Screenshot>()->in_process);
    EXPECT_EQ(decode(R"({"op":"run_tests"})").get_if<op::RunTests>()->shots, kuv::script::ShotPolicy::on_failure);
    EXPECT_TRUE(decode(R"({"op":"expand","id":"t","row":"r"})").get_if<op::Expand>()->expanded);
    EXPECT_EQ(decode(R"({"op":"select","id":"l","index":-1})").get_if<op::Select>()->index, -1);
    // The null is kept as the value to compare with, not refused as a missing field.
    EXPECT_EQ(decode(R"({"op":"assert_value","id":"a","value":null})").get_if<op::AssertValue>()->value, Json(nullptr));
    // The step is held in a variable because get_if gives a pointer into it, which is used over
    // several lines. The one-line checks above read through theirs before the temporary step is
    // gone.
    Step step = decode(R"({"op":"tap","id":"a","at":[3,4.5],"modifiers":["Shift","CMD","x"]})");
    auto tap = step.get_if<op::Tap>();
    // Guards the dereferences below: tap is null when the step holds another operation, and at is
    // empty when no position was read.
    ASSERT_TRUE(tap && tap->at);
    EXPECT_EQ(tap->at->x, 3);
    EXPECT_EQ(tap->at->y, 4.5);
    // Modifiers are taken as plain strings in any letter case, and decoding does not refuse "x".
    EXPECT_EQ(tap->modifiers.size(), 3u);
}

TEST(StepWrite, MembersAndOmissions) {
    struct Case { std::string_view step; std::string_view written; };
    // Members come out sorted by name, with unset optionals as null and empty lists as []. Whether
    // a false flag is written depends on the operation: tap writes if_present as false, while
    // select leaves it out, as nav_back does with native. Whole doubles keep a decimal point, so 0
    // becomes 0.0. "1.5KiB" is binary: 1.5 * 1024 = 1536.
    const Case cases[] = {
        {R"({"op":"wait_idle","x":1})", R"({"op":"wait_idle"})"},
        {R"({"op":"tap","id":"a"})", R"({"at":null,"id":"a","if_present":false,"modifiers":[],"op":"tap","repeat":null})"},
        {R"({"op":"select","id":"l","index":1})", R"({"id":"l","index":1,"op":"select"})"},
        {R"({"op":"select","id":"l","index":1,"if_present":true})", R"({"id":"l","if_present":true,"index":1,"op":"select"})"},
        {R"({"op":"nav_back"})", R"({"op":"nav_back"})"},
        {R"({"op":"nav_back","native":true})", R"({"native":true,"op":"nav_back"})"},
        {R"({"op":"screenshot","name":"s"})", R"({"in_process":true,"name":"s","op":"screenshot","window":null})"},
        {R"({"op":"wait_for","id":"a"})", R"({"id":"a","op":"wait_for","timeout_secs":null})"},
        {R"({"op":"drag","id":"a","from":[0,1],"to":[2.5,3]})", R"({"from":[0.0,1.0],"id":"a","modifiers":[],"op":"drag","steps":null,"to":[2.5,3.0],"velocity":null})"},
        {R"({"op":"run_tests","shots":"always"})", R"({"case_timeout_secs":null,"filter":[],"op":"run_tests","shots":"always","timeout_secs":null})"},
        {R"({"op":"dialog_mode","mode":{"scripted":null}})", R"({"mode":"scripted","op":"dialog_mode"})"},
        {R"({"op":"memory_usage","fail_if_above":"1.5KiB"})", R"({"fail_if_above":1536,"op":"memory_usage"})"},
        {R"({"op":"a11y_audit"})", R"({"id":null,"op":"a11y_audit"})"},
        {R"({"op":"assert_no_placeholders"})", R"({"allow":[],"op":"assert_no_placeholders"})"},
        {R"({"op":"key","key":"a"})", R"({"id":null,"key":"a","modifiers":[],"op":"key","phase":null})"},
        {R"({"op":"input","id":"f","key":"k","args":{"b":true,"a":1}})", R"({"args":{"a":1,"b":true},"id":"f","key":"k","op":"input","text":null})"},
        {R"({"op":"long_press","id":"a"})", R"({"at":null,"id":"a","op":"long_press"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(kuv::script::to_json_text(decode(c.step).to_value()), c.written);
    }
}

TEST(StepWrite, NonFiniteNumbersBecomeNull) {
    // JSON has no spelling for NaN or infinity. The step is built directly from its record because
    // JSON text could not carry such a number in.
    Step step(op::SetValue{"s", std::numeric_limits<double>::quiet_NaN()});
    EXPECT_EQ(step.to_value()["value"], Json(nullptr));
    op::Drag record;
    record.from = {INFINITY, 1};
    Step drag(record);
    // Only the infinite coordinate becomes null; the pair keeps both places, so y is still the
    // second element.
    EXPECT_EQ(kuv::script::to_json_text(drag.to_value()["from"]), "[null,1.0]");
}

TEST(StepCatalogue, NamesAndNumbers) {
    // The index is the operation's position in the catalogue, so inserting or moving an operation
    // shifts those after it and breaks these numbers. Since 0 is a valid index, an unknown name is
    // reported by an empty result. Names must match exactly, so a leading space is enough to miss.
    EXPECT_EQ(Step::op_index("id_catalog"), 0u);
    EXPECT_EQ(Step::op_index("tap"), 7u);
    EXPECT_EQ(Step::op_index("dialog_mode"), 57u);
    EXPECT_EQ(Step::op_index("resize"), 68u);
    EXPECT_FALSE(Step::op_index(" tap"));
    EXPECT_EQ(Step::variant_name(61), "Step::A11yAudit");
    EXPECT_EQ(Step::variant_name(48), "Step::AssertNoPlaceholders");
    EXPECT_EQ(decode(R"({"op":"size_class","width":"compact"})").op_name(), "size_class");
}

TEST(StepElementIds, NamedIdentifiersInOrder) {
    using Ids = std::vector<std::string>;
    // Which members name elements depends on the operation: toolbar gives its item, and
    // context_menu gives the row before the item to choose.
    EXPECT_EQ(decode(R"({"op":"toolbar","item":"save"})").element_ids(), Ids{"save"});
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(decode(R"({"op":"assert_frame","id":"a","relative_to":"b"})").element_ids(), (Ids{"a", "b"}));
    // The key name is not an element id and the optional id is unset, so the list is empty rather
    // than holding a blank entry.
    EXPECT_EQ(decode(R"({"op":"key","key":"a"})").element_ids(), Ids{});
    EXPECT_EQ(decode(R"({"op":"context_menu","id":"row","item_id":"delete"})").element_ids(), (Ids{"row", "delete"}));
    EXPECT_EQ(decode(R"({"op":"menu","id":"m"})").element_ids(), Ids{"m"});
}

} // namespace
