// The toolbar step on items mounted into the window's toolbar.
#include "steps_fixture.hpp"

#include <kuv/menu/menu_actions.hpp>
#include <kuv/menu/toolbar.hpp>
#include <kuv/window/edit_commands.hpp>

namespace kuv::script::testing {
namespace {

// Presses and value changes made by the toolbar step are turned into strings and compared as a
// list. SetUp mounts one item of each kind under test plus a disabled button, and their handlers
// append to seen in the order they are called. A refused step must leave seen empty. The
// navigation search field takes another path: its input arrives as events posted to a node and not
// through these handlers.
class ToolbarSteps : public StepsTest {
protected:
    void SetUp() override {
        StepsTest::SetUp();
        auto item = [](std::string id, ToolbarItemKind kind, std::uint64_t action) {
            ToolbarItemSpec spec;
            spec.id = id;
            spec.title = id;
            spec.kind = std::move(kind);
            spec.action = action;
            return spec;
        };
        // The toggle, the segmented item and the search field share this handler, so seen tells
        // them apart only by the form of the value.
        const auto values = toolbar::register_handler([this](const ToolbarValue& value) { seen.push_back(text_of(value)); });
        // The button has a working action, so its refusal can come only from the enabled flag.
        ToolbarItemSpec disabled = item("lock", toolbar_kind::Button{}, menu::register_handler([] {}));
        disabled.enabled = false;
        // The label gets action 0 instead of a registered handler, which is the case behind the
        // "has no command" refusal. The returned id is kept for TearDown.
        toolbar_id = toolbar::mount(
            {false, root},
            {item("add", toolbar_kind::Button{}, menu::register_handler([this] { seen.push_back("pressed"); })),
             item("pin", toolbar_kind::Toggle{}, values),
             item("view", toolbar_kind::Segmented{{{"Day", {}}, {"Week", {}}, {"Month", {}}}, 0}, values),
             item("find", toolbar_kind::SearchField{}, values), item("label", toolbar_kind::Label{}, 0), disabled});
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the toolbar goes before the base fixture that it
        // was mounted on.
        toolbar::unmount(toolbar_id);
        StepsTest::TearDown();
    }

    static std::string text_of(const ToolbarValue& value) {
        return std::visit(
            [](const auto& reported) -> std::string {
                using T = std::decay_t<decltype(reported)>;
                // The branches are constexpr because the alternatives have different members, so
                // the ones that don't match must not be compiled. There is no return after the
                // last one: an alternative added to ToolbarValue needs its own branch here.
                if constexpr (std::is_same_v<T, toolbar_value::Text>) return "text:" + reported.text;
                if constexpr (std::is_same_v<T, toolbar_value::Submit>) return "submit:" + reported.text;
                if constexpr (std::is_same_v<T, toolbar_value::Flag>) return reported.on ? "on" : "off";
                if constexpr (std::is_same_v<T, toolbar_value::Selection>) return "segment:" + std::to_string(reported.index);
            },
            value);
    }

    std::uint64_t toolbar_id = 0;
    std::vector<std::string> seen;
};

TEST_F(ToolbarSteps, EachKindOfItemTakesItsValue) {
    struct Case {
        std::string_view step;
        std::vector<std::string> seen;
    };
    // Submitting the search field reports the text first and the submission second, so that case
    // expects two entries. Index 2 picks the third segment, as counting starts at 0.
    const Case cases[] = {
        {R"({"op":"toolbar","item":"add"})", {"pressed"}},
        {R"({"op":"toolbar","item":"pin","on":true})", {"on"}},
        {R"({"op":"toolbar","item":"view","index":2})", {"segment:2"}},
        {R"({"op":"toolbar","item":"find","text":"milk"})", {"text:milk"}},
        {R"({"op":"toolbar","item":"find","text":"milk","submit":true})", {"text:milk", "submit:milk"}},
    };
    for (const auto& [step, expected] : cases) {
        SCOPED_TRACE(std::string(step));
        // All cases share one mounted toolbar, so earlier entries have to go before the next step
        // runs.
        seen.clear();
        const Response answer = run(step);
        ASSERT_TRUE(answer.ok) << answer.error_text.value_or("");
        EXPECT_EQ(seen, expected);
    }
}

TEST_F(ToolbarSteps, RefusalsTouchNothing) {
    struct Case {
        std::string_view step, message;
        bool retryable;
    };
    // Only an absent item is retryable, since it may still be mounted; a disabled item or a
    // missing or wrong value is final. With three segments the valid indexes are 0 to 2, so 3 is
    // the first one refused. With no search field registered, kuv::search is an absent item like
    // any other.
    const Case cases[] = {
        {R"({"op":"toolbar","item":"share"})", R"(toolbar: no item "share")", true},
        {R"({"op":"toolbar","item":"lock"})", R"(toolbar: "lock" is disabled)", false},
        {R"({"op":"toolbar","item":"label"})", R"(toolbar: "label" has no command)", false},
        {R"({"op":"toolbar","item":"pin"})", "toolbar: \"pin\" is a toggle — say `on: true` or `on: false`", false},
        {R"({"op":"toolbar","item":"view"})", "toolbar: \"view\" is segmented — say `index: <n>`", false},
        {R"({"op":"toolbar","item":"view","index":3})", R"(toolbar: "view" has 3 segments, asked for 3)", false},
        {R"({"op":"toolbar","item":"find","submit":true})", "toolbar: submitting \"find\" needs `text:` (or `key:`)",
         false},
        {R"({"op":"toolbar","item":"kuv::search","text":"milk"})", R"(toolbar: no item "kuv::search")", true},
    };
    for (const auto& [step, message, retryable] : cases) {
        SCOPED_TRACE(std::string(step));
        expect_failure(run(step), message, retryable);
    }
    // The list is not cleared in the loop, so this one check covers every refused step.
    EXPECT_TRUE(seen.empty());
}

TEST_F(ToolbarSteps, TheNavigationSearchFieldStandsInForTheSearchItem) {
    const auto field = mount("search");
    // From here the name kuv::search resolves to the field, although no toolbar item has that id.
    // A step without text now gets a final refusal instead of the retryable "no item".
    register_search_field(field);
    expect_failure(run(R"({"op":"toolbar","item":"kuv::search"})"),
                   "toolbar: kuv::search rides the navigation surface here, which takes text (or key) only", false);
    ASSERT_TRUE(run(R"({"op":"toolbar","item":"kuv::search","text":"milk","submit":true})").ok);
    // TearDown in this class only unmounts the toolbar, so the registration is undone here, before
    // the posted events are compared.
    unregister_search_field(field);
    EXPECT_EQ(posted_to(field), (std::vector<Event>{ev::SearchChanged{"milk"}, ev::SearchSubmitted{"milk"}}));
}

}  // namespace
}  // namespace kuv::script::testing
