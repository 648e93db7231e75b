// Menu and context-menu steps against the program's own menu models.
#include "steps_fixture.hpp"

#include <kuv/localization-ui/localized_text.hpp>
#include <kuv/menu/menu_actions.hpp>
#include <kuv/menu/menu_bar.hpp>
#include <kuv/menu/tree_ops.hpp>
#include <kuv/script-protocol/json_text.hpp>

namespace kuv::script::testing {
namespace {

// Builds menus whose items record their title when they run, then drives them with `menu` and
// `context_menu` steps and checks which item ran or which failure came back. `item` registers a
// handler and puts its number in the item, and the steps find items by title, identifier, key or
// path. Context menus hang on a mounted element through a builder, while the menu bar is published
// for the program as a whole. `expect_outcome` compares the record with the expected title and
// empties it for the next step.
Submenu submenu(std::string title, MenuModel entries) {
    Submenu made;
    made.title = std::move(title);
    made.entries = std::move(entries);
    return made;
}

class MenuSteps : public StepsTest {
protected:
    // Handlers and standard commands are registered outside the fixture, and the handlers hold
    // `this`, so they are removed before it goes away. Setting Preferences to 0 leaves the command
    // without a handler for the next test.
    void TearDown() override {
        menu::remove_handlers(registered);
        menu::set_standard_command(menu::StandardCommand::Preferences, 0);
        StepsTest::TearDown();
    }

    // An item whose action records its name when it runs.
    MenuItem item(std::string title, std::optional<std::string> id = std::nullopt) {
        MenuItem made;
        made.title = title;
        made.id = std::move(id);
        // The title is copied into the closure, so changing the item's title later does not change
        // what is recorded. The handler's number is kept in `registered` as well as in the item,
        // for TearDown to remove.
        made.action = registered.emplace_back(menu::register_handler([this, title] { ran.push_back(title); }));
        return made;
    }

    // Either the item ran (and only it), or the failure came and nothing ran.
    void expect_outcome(const Response& answer, std::optional<std::string_view> ran_item,
                        std::optional<std::pair<std::string_view, bool>> error) {
        // Without an error `ran_item` must hold a value, since it is dereferenced below. An empty
        // string is a real value here: it stands for an item with an empty title.
        if (error) {
            expect_failure(answer, error->first, error->second);
            EXPECT_TRUE(ran.empty());
        } else {
            EXPECT_TRUE(answer.ok) << answer.error_text.value_or("");
            EXPECT_EQ(ran, std::vector{std::string(*ran_item)});
        }
        ran.clear();
    }

    std::vector<std::uint64_t> registered;
    std::vector<std::string> ran;
};

TEST_F(MenuSteps, ContextMenuRunsTheOneMatchingItem) {
    const auto row = mount("corvane_mission");
    MenuItem native = item("Share");
    // Action 0 means the item has no handler of the program's, which the step reports as a native
    // command. The handler `item` registered stays in `registered` and is still removed.
    native.action = 0;
    MenuItem disabled = item("Archive");
    disabled.enabled = false;
    // Has no title to search for and is found by the key "kuv_delete" through its role; when it
    // runs it records an empty string.
    MenuItem standard_delete = item("");
    standard_delete.role = MenuRole::Delete;
    const MenuModel model{item("Rename", "rename"), MenuSeparator{}, submenu("Move", {item("Remove")}),
                          submenu("Danger", {item("Remove"), standard_delete}), native, disabled};
    // The builder owns a copy of the model and answers the same menu wherever it is asked for, so
    // the steps in the table all see the same items.
    tree::context_menu_fn(row, std::make_shared<const MenuBuilder>([model](ev::Point) { return model; }));

    struct Case {
        std::string_view step;
        std::optional<std::string_view> ran;
        std::optional<std::pair<std::string_view, bool>> error;
    };
    // "Remove" sits in both "Move" and "Danger": alone it is ambiguous, with the path "Move" it is
    // unique. Item id "Rename" fails although the title exists, because ids are matched apart from
    // titles and the id is "rename". A missing or disabled item is retryable; ambiguity and a
    // native command are not.
    const Case cases[] = {
        {R"({"op":"context_menu","id":"corvane_mission","item":"Rename"})", "Rename", {}},
        {R"({"op":"context_menu","id":"corvane_mission","item_id":"rename"})", "Rename", {}},
        {R"({"op":"context_menu","id":"corvane_mission","item":"Remove","path":["Move"]})", "Remove", {}},
        {R"({"op":"context_menu","id":"corvane_mission","key":"kuv_delete"})", "", {}},
        {R"({"op":"context_menu","id":"corvane_mission","item":"Remove"})", {},
         {{R"(context_menu "corvane_mission": "Remove" is ambiguous; add a path)", false}}},
        {R"({"op":"context_menu","id":"corvane_mission","item":"Paste"})", {},
         {{R"(context_menu "corvane_mission": no item "Paste")", true}}},
        {R"({"op":"context_menu","id":"corvane_mission","item_id":"Rename"})", {},
         {{R"(context_menu "corvane_mission": no item id "Rename")", true}}},
        {R"({"op":"context_menu","id":"corvane_mission","item":"Share"})", {},
         {{R"(context_menu "corvane_mission": "Share" runs a native command (no kuv action))", false}}},
        {R"({"op":"context_menu","id":"corvane_mission","item":"Archive"})", {},
         {{R"(context_menu "corvane_mission": "Archive" is disabled)", true}}},
        {R"({"op":"context_menu","id":"corvane_mission"})", {},
         {{"context_menu: needs `item_id:`, `item:` or `key:`", false}}},
    };
    for (const auto& [step, ran_item, error] : cases) {
        SCOPED_TRACE(std::string(step));
        const Response answer = run(step);
        expect_outcome(answer, ran_item, error);
        if (answer.ok) {
            // The size is asserted first because entry 0 is read next. Only a step that succeeded
            // is checked for evidence.
            ASSERT_EQ(answer.id_evidence.size(), 1u);
            EXPECT_EQ(answer.id_evidence[0].use_class, IdEvidenceClass::interaction);
        }
    }
}

// Follows one step through the stages it may wait for: no element, then an element without a menu,
// both retryable. With `if_present` a missing element counts as success instead.
TEST_F(MenuSteps, ContextMenuWaitsForTheElementAndItsMenu) {
    expect_failure(run(R"({"op":"context_menu","id":"row","item":"Rename"})"), "no element \"row\"", true);
    EXPECT_TRUE(run(R"({"op":"context_menu","id":"row","item":"Rename","if_present":true})").ok);
    mount("row");
    expect_failure(run(R"({"op":"context_menu","id":"row","item":"Rename"})"),
                   "context_menu \"row\": the element has no menu", true);
}

TEST_F(MenuSteps, MenuBarItemsByLabelIdentifierAndStandardCommand) {
    menu::publish({submenu("File", {item("Open", "file_open"), submenu("Recent", {item("Open")})}),
                   submenu("Edit", {item("Undo")})});
    struct Case {
        std::string_view step;
        std::optional<std::string_view> ran;
        std::optional<std::pair<std::string_view, bool>> error;
    };
    // "Open" sits in "File" and again in "File ▸ Recent". A path may leave out the outer menu, so
    // "Recent" alone works as well as "File", "Recent"; with no path the message lists where each
    // match lies.
    const Case cases[] = {
        {R"({"op":"menu","item":"Undo"})", "Undo", {}},
        {R"({"op":"menu","id":"file_open"})", "Open", {}},
        {R"({"op":"menu","item":"Open","path":["Recent"]})", "Open", {}},
        {R"({"op":"menu","item":"Open","path":["File","Recent"]})", "Open", {}},
        {R"({"op":"menu","item":"Open"})", {},
         {{R"(menu: "Open" is ambiguous — disambiguate with path: ["File", "File ▸ Recent"])", false}}},
        {R"({"op":"menu","item":"Close"})", {}, {{R"(menu: no item "Close")", true}}},
        {R"({"op":"menu","id":"nothing"})", {}, {{R"(menu: no item id "nothing")", true}}},
        {R"({"op":"menu"})", {}, {{"menu: needs `id:`, `item:` or `key:`", false}}},
    };
    for (const auto& [step, ran_item, error] : cases) {
        SCOPED_TRACE(std::string(step));
        expect_outcome(run(step), ran_item, error);
    }
}

TEST_F(MenuSteps, StandardCommandsWorkWithoutAMenuShowingThem) {
    menu::publish({submenu("Edit", {item("Undo")})});
    // The failure names the label and not the key, so the expected text is resolved the same way
    // and holds in any language.
    const std::string label = localization::LocalizedText("kuv_preferences").resolve();
    expect_failure(run(R"({"op":"menu","key":"kuv_preferences"})"), "menu: no item " + script::quoted(label), true);
    const auto preferences = registered.emplace_back(menu::register_handler([this] { ran.push_back("Preferences"); }));
    // The published bar still has only "Undo", so the success below comes from the standard
    // command itself and not from an item found in a menu.
    menu::set_standard_command(menu::StandardCommand::Preferences, preferences);
    ASSERT_TRUE(run(R"({"op":"menu","key":"kuv_preferences"})").ok);
    EXPECT_EQ(ran, std::vector<std::string>{"Preferences"});
}

}  // namespace
}  // namespace kuv::script::testing
