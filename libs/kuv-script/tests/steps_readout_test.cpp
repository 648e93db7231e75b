// Assertions that read the widgets back, and the accessibility audit, over a
// tree whose readouts the test decides.
#include "reading_tree.hpp"
#include "steps_fixture.hpp"

namespace kuv::script::testing {
namespace {

// Each test fills ReadingTree with what a widget reports, runs one JSON step and checks the
// response. The readouts map is keyed by the node that mount or create_node returned, while the
// audit reads the separate records list. A response can pass, pass with data naming the fields
// that went unread, or fail with an exact text and a retryable flag, the last argument of
// expect_failure. Frame tests also set the framework's own frame, so that the Kuv side and the
// native side can be made to agree or differ independently.
class ReadoutSteps : public StepsTest {
protected:
    void SetUp() override {
        StepsTest::SetUp();
        // The pointer is borrowed from the reference install_own_tree returns and is not owned
        // here. Tests change the tree through it between steps, so a readout must be set before
        // the step that reads it.
        tree = &install_own_tree<ReadingTree>();
    }

    // A record of a widget that reports its accessibility view.
    static AuditRecord reported(std::string id, Accessibility declared, NativeAccessibility native,
                                std::optional<bool> visible = true) {
        // Marking the view as reported is what brings the record into the audit. The "silent"
        // record below is built without this helper and passes for that reason.
        native.reported = true;
        NativeReadout readout;
        readout.visible = visible;
        readout.accessibility = std::move(native);
        return {std::move(id), std::move(declared), "kuv.button", std::move(readout)};
    }

    static Accessibility declared(std::uint8_t role, std::optional<std::string> label,
                                  std::optional<std::string> value = std::nullopt, std::uint8_t level = 0) {
        Accessibility record;
        record.role = role;
        record.role_detail = level;
        record.label = std::move(label);
        record.value_text = std::move(value);
        return record;
    }
    // No label is ever set here, so any declared label that the audit compares shows up as "label
    // None".
    static NativeAccessibility native(std::uint8_t role, std::optional<std::string> identifier,
                                      std::optional<std::string> value = std::nullopt, std::uint8_t level = 0) {
        NativeAccessibility view;
        view.role = role;
        view.role_detail = level;
        view.identifier = std::move(identifier);
        view.value = std::move(value);
        return view;
    }

    ReadingTree* tree = nullptr;
};

TEST_F(ReadoutSteps, AssertNativeComparesWhatTheWidgetShows) {
    // The shown text is wrapped in the Unicode isolate marks U+2068 and U+2069. The match with
    // plain "Loud" passes because the marks are ignored, yet the failure message still prints the
    // text with its marks escaped.
    const auto slider = mount("volume");
    NativeReadout shown;
    shown.text = "\u2068Loud\u2069";
    shown.number = 1000;
    shown.checked = true;
    shown.enabled = true;
    tree->readouts[slider] = shown;
    // The number is not compared exactly: 1000 shown against 1000.9 asked passes, while 1002 below
    // fails. A change to the tolerance must keep both results.
    EXPECT_TRUE(run(R"({"op":"assert_native","id":"volume","text":"Loud","number":1000.9,"checked":true,"enabled":true})")
                    .ok);
    // Every mismatch of the step goes into one message, in the order text, number, checked, so a
    // failing comparison must not end the step early.
    expect_failure(run(R"({"op":"assert_native","id":"volume","text":"Soft","number":1002,"checked":false})"),
                   R"("volume": native text "\u{2068}Loud\u{2069}" ≠ expected "Soft"; native number 1000 ≠ expected 1002; )"
                   R"(native checked true ≠ expected false)",
                   true);
    // The readout never set visible, so the step cannot compare it. It passes and lists the field
    // under unread, while the text that was read and matched is not listed.
    const Response unread = run(R"({"op":"assert_native","id":"volume","visible":true,"text":"Loud"})");
    ASSERT_TRUE(unread.ok);
    EXPECT_EQ(unread.data, Json::parse(R"({"unread":["visible"]})"));

    mount("bare");
    EXPECT_EQ(run(R"({"op":"assert_native","id":"bare","text":"x","enabled":true})").data,
              Json::parse(R"({"unread":["text","enabled"]})"))
        << "without a widget nothing is read";
}

// A nested element's place is compared in its window, as its widget's bounds
// are read: its own place in its parent plus its ancestors'.
TEST_F(ReadoutSteps, AssertFramePlacesANestedElementInItsWindowOnBothSides) {
    const auto panel = mount("panel", {40, 50, 300, 300});
    const auto card = tree::create_node("kuv.container", {});
    // The card is created by hand instead of with mount so that it can become the panel's child.
    // It then needs its element id set, because the step looks it up by "card".
    with_tree([&](Tree& nodes) {
        nodes.append_child(panel, card);
        nodes.set_element_id(card, "card");
    });
    // This frame counts from the panel, whereas the readout on the next line is in window
    // coordinates: 40 + 10 = 50 and 50 + 20 = 70.
    headless->set_frame(card, {10, 20, 100, 40});
    tree->readouts[card].frame = Rect{50, 70, 100, 40};
    EXPECT_FALSE(run(R"({"op":"assert_frame","id":"card","x":50,"y":70,"width":100})").data) << "both sides read";
    // The card's local numbers are refused on both sides, which shows that the panel's offset was
    // added to the Kuv frame before comparing.
    expect_failure(run(R"({"op":"assert_frame","id":"card","x":10,"y":20})"),
                   R"("card": Kuv x 50.0 ≠ 10; Kuv y 70.0 ≠ 20; native x 50.0 ≠ 10; native y 70.0 ≠ 20)", true);
    // With relative_to, the native side needs the panel's frame as well, so it is filled in only
    // now. Subtracting gives 50 - 40 = 10 and 70 - 50 = 20, the local place again.
    tree->readouts[panel].frame = Rect{40, 50, 300, 300};
    EXPECT_FALSE(run(R"({"op":"assert_frame","id":"card","x":10,"y":20,"relative_to":"panel"})").data);
}

// A node below a wrapper without a widget: the desktop tree counts its frame
// from the nearest ancestor with one, so the wrapper's place is in it
// already and is not added again.
TEST_F(ReadoutSteps, AssertFrameCountsAFrameFromWhereTheTreeCountsIt) {
    const auto panel = mount("panel", {40, 50, 300, 300});
    const auto wrapper = tree::create_node("kuv.container", {});
    const auto card = tree::create_node("kuv.container", {});
    with_tree([&](Tree& nodes) {
        nodes.append_child(panel, wrapper);
        nodes.append_child(wrapper, card);
        nodes.set_element_id(card, "card");
    });
    headless->set_frame(wrapper, {0, 30, 300, 100});
    // The card's y of 50 already contains the wrapper's 30. In the window it lies at 50 + 50 =
    // 100; adding the wrapper once more would give 130 and fail the step.
    headless->set_frame(card, {10, 50, 100, 40});
    // The entry is keyed by the packed ids of the card and the panel and holds the same 10 and 50
    // as the card's frame, which marks the panel, not the wrapper, as the origin.
    tree->offsets[{card.packed(), panel.packed()}] = {10, 50};
    tree->readouts[panel].frame = Rect{40, 50, 300, 300};
    tree->readouts[card].frame = Rect{50, 100, 100, 40};
    const Response answer = run(R"({"op":"assert_frame","id":"card","x":50,"y":100})");
    EXPECT_TRUE(answer.ok) << answer.error_text.value_or("");
    EXPECT_FALSE(answer.data) << "both sides read";
}

TEST_F(ReadoutSteps, AssertFrameComparesTheNativeSideWhenTheWidgetReportsOne) {
    const auto panel = mount("panel", {0, 0, 300, 300});
    const auto card = mount("card", {10, 20, 100, 40});
    tree->readouts[panel].frame = Rect{0, 50, 300, 300};
    tree->readouts[card].frame = Rect{10, 72, 100, 40};
    EXPECT_FALSE(run(R"({"op":"assert_frame","id":"card","width":100,"y":20})").data) << "both sides read";
    // Natively the card lies 72 - 50 = 22 below the panel, but 20 on the Kuv side, so only the
    // native y is reported. The x is 10 on both sides and stays out of the message.
    expect_failure(run(R"({"op":"assert_frame","id":"card","y":20,"x":10,"relative_to":"panel"})"),
                   R"("card": native y 22.0 ≠ 20)", true);
    // Without the panel's frame no native difference can be formed. The step then lists "frame" as
    // unread instead of failing, and the Kuv side alone decides.
    tree->readouts.erase(panel);
    EXPECT_EQ(run(R"({"op":"assert_frame","id":"card","y":20,"relative_to":"panel"})").data,
              Json::parse(R"({"unread":["frame"]})"))
        << "the native side needs both frames";
}

TEST_F(ReadoutSteps, AHiddenWidgetCountsOnlyWhenItsToolkitReportsIt) {
    const auto badge = mount("badge");
    tree->readouts[badge].visible = false;
    expect_failure(run(R"({"op":"assert_hidden","id":"badge"})"), R"(element "badge" is shown)", true);
    // Only this flag changes between the two runs. An invisible widget without a reported
    // accessibility view still counts as shown, and that failure is retryable.
    tree->readouts[badge].accessibility.reported = true;
    EXPECT_TRUE(run(R"({"op":"assert_hidden","id":"badge"})").ok);
}

TEST_F(ReadoutSteps, TheAuditComparesIdentifierRoleLabelAndValue) {
    const Accessibility button = declared(Accessibility::role_button, "Save");
    const Accessibility heading = declared(Accessibility::role_heading, std::nullopt, std::nullopt, 1);
    const Accessibility meter = declared(Accessibility::role_meter, std::nullopt, "40");
    // Two records disagree: "save" in role and label, "renamed" in identifier, though its
    // visibility is unknown. The others pass for different reasons: "title" differs only in
    // heading level, "gauge" has no native role but the right value, "hidden" is not visible and
    // so its wrong role is skipped, and "silent" reports no view.
    tree->records = {
        reported("save", button, native(Accessibility::role_switch, "save")),
        reported("title", heading, native(Accessibility::role_heading, "title", std::nullopt, 2)),
        reported("gauge", meter, native(Accessibility::role_none, "gauge", "40")),
        reported("hidden", button, native(Accessibility::role_switch, std::nullopt), false),
        reported("renamed", {}, native(Accessibility::role_none, "other"), std::nullopt),
        {"silent", button, "kuv.button", NativeReadout{}},
    };
    // The findings of all records are joined in record order. They are not retryable, unlike the
    // missing element further down.
    expect_failure(run(R"({"op":"a11y_audit"})"),
                   R"(a11y_audit: save: role Toggle ≠ expected Button; save: label None ≠ expected "Save"; )"
                   R"(renamed: native identifier Some("other") ≠ "renamed")",
                   false);
    // An id narrows the audit to that one element, so the mismatches of "save" and "renamed" no
    // longer count.
    EXPECT_TRUE(run(R"({"op":"a11y_audit","id":"title"})").ok) << "heading levels may differ";
    EXPECT_TRUE(run(R"({"op":"a11y_audit","id":"silent"})").ok) << "no accessibility view reported";
    expect_failure(run(R"({"op":"a11y_audit","id":"gone"})"), R"(a11y_audit: no element "gone")", true);
    tree->records.clear();
    EXPECT_TRUE(run(R"({"op":"a11y_audit"})").ok);
}

}  // namespace
}  // namespace kuv::script::testing
