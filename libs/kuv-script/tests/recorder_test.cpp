// The recorder and the action log, fed by events posted to identified
// nodes of a headless tree, as a person's clicks and typing reach them.
#include "reading_tree.hpp"
#include "record/recorder.hpp"
#include "steps_fixture.hpp"

#include <kuv/testing/scoped_env.hpp>

#include <fstream>
#include <sstream>

namespace kuv::script::testing {
namespace {

// A missing file reads as empty text, so a test that cares whether the script exists has to ask
// the file system.
std::string contents(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Replaces the tree of the base fixture with a ReadingTree, whose readouts let a test declare a
// field secure.
class Recorder : public StepsTest {
protected:
    void SetUp() override {
        StepsTest::SetUp();
        // Comes after the base SetUp, as this tree takes the place of the one in use. The pointer
        // only refers to the installed tree and must not be used once another is installed.
        tree = &install_own_tree<ReadingTree>();
    }

    // A node carrying the identifier and a label.
    NodeId labelled(std::string_view id, std::string label) {
        // An empty label is set as well, not left out, so a test can tell an empty label from a
        // missing one.
        const NodeId node = mount(id);
        Accessibility record;
        record.label = std::move(label);
        with_tree([&](Tree& tree) { tree.set_accessibility(node, record); });
        return node;
    }

    // What the action log wrote while `act` ran.
    template <class Act>
    std::string logged(Act act) {
        ::testing::internal::CaptureStdout();
        // Nodes mounted and actions posted before this call stay out of the returned text.
        act();
        return ::testing::internal::GetCapturedStdout();
    }

    // Must be declared before script, which is built from its path.
    kuv::testing::TempDir folder;
    std::filesystem::path script = folder.path() / "session.yaml";
    ReadingTree* tree = nullptr;
};

TEST_F(Recorder, TheScriptExistsFromTheStartAndGrowsWithEachAction) {
    record::start(script);
    record::observe();
    // No event has been posted yet, so the file must already hold what the writer gives for no
    // steps.
    EXPECT_EQ(contents(script), record::write_script({}, {}));
    const NodeId capture = labelled("quick_capture", "Capture");
    const std::string log = logged([&] {
        // Three events leave one tap with repeat 1: the hover is dropped, and the Tap after the
        // click adds neither a log line nor a repeat.
        post_event(capture, ev::Clicked{});
        post_event(capture, ev::Hover{});
        post_event(capture, ev::Tap{{3, 4}});
    });
    EXPECT_EQ(log, "kuv record ▸ tap quick_capture  \"Capture\"\n") << "one click, one tap; a hover is no action";
    const Step tap = *Step::from_value(Json::parse(R"({"op":"tap","id":"quick_capture","repeat":1})"));
    // A Step does not carry its label; the writer takes the labels in a second list, matched to
    // the steps by position.
    const std::vector<std::optional<std::string>> labels{"Capture"};
    EXPECT_EQ(contents(script), record::write_script(std::span(&tap, 1), labels));
    EXPECT_NE(contents(script).find("id: quick_capture # \"Capture\"\n"), std::string::npos) << contents(script);
}

TEST_F(Recorder, TypingMergesPerFieldAndSecureFieldsAreMasked) {
    record::start(script);
    record::observe();
    const NodeId title = labelled("title_field", "Title");
    const NodeId notes = labelled("notes_field", "Notes");
    const NodeId password = labelled("app_password", "Password");
    // What makes the field secure is its widget's readout, not its identifier or label.
    tree->readouts[password].secure = true;
    const std::string log = logged([&] {
        // Texts of one field merge only while no other field comes between. B, Bu and Buy become
        // one step, the text in notes ends that run, and the later title text starts a new step.
        // With the password that makes four inputs.
        for (const char* text : {"B", "Bu", "Buy"}) post_event(title, ev::TextChanged{text});
        post_event(notes, ev::TextChanged{"milk"});
        post_event(title, ev::TextChanged{"Buy milk"});
        post_event(password, ev::TextChanged{"hunter2"});
        post_event(mount("unnamed_field_missing_label"), ev::Selected{2});
        post_event(mount("slider"), ev::ValueCommitted{0.5});
    });
    const std::string written = contents(script);
    EXPECT_EQ(written.find("hunter2"), std::string::npos);
    EXPECT_EQ(log.find("hunter2"), std::string::npos);
    EXPECT_NE(log.find(std::string("kuv record ▸ input app_password = \"") + std::string(record::masked_text) + "\""),
              std::string::npos)
        << log;
    const auto count = [&](std::string_view needle) {
        std::size_t found = 0;
        // The search resumes one character after each hit, so every occurrence is counted.
        for (auto at = written.find(needle); at != std::string::npos; at = written.find(needle, at + 1)) ++found;
        return found;
    };
    EXPECT_EQ(count("- input:"), 4u) << "title, notes, title again, password:\n" << written;
    EXPECT_EQ(count("- select:"), 1u);
    EXPECT_EQ(count("- set_value:"), 1u);
    EXPECT_NE(written.find("Buy milk"), std::string::npos);
    // The quotation marks belong to the needle; without them it would also be found inside Buy.
    EXPECT_EQ(written.find("\"Bu\""), std::string::npos) << "earlier texts of one field merged away";
}

// A secure field's widget holds the secret as its text; without a label the
// field is named by its identifier, and neither the log nor the script
// carries what it holds.
TEST_F(Recorder, AnUnlabelledSecureFieldIsNamedByItsIdentifierOnly) {
    record::start(script);
    record::observe();
    const NodeId password = mount("app_password");
    const NodeId search = mount("search_field");
    tree->readouts[password].secure = true;
    with_tree([&](Tree& nodes) {
        // Both fields hold a text that could serve as a name, so the two clicks below differ only
        // in whether the field is secure.
        nodes.set_input_value(password, "hunter2", 0);
        nodes.set_input_value(search, "groceries", 0);
    });
    const std::string log = logged([&] {
        // Typing and clicking are both posted, because the secret could get out either as the text
        // of a step or as the name of the element.
        post_event(password, ev::TextChanged{"hunter2"});
        post_event(password, ev::Clicked{});
        post_event(search, ev::Clicked{});
    });
    const std::string written = contents(script);
    EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;
    EXPECT_EQ(written.find("hunter2"), std::string::npos) << written;
    EXPECT_NE(log.find("kuv record ▸ tap app_password\n"), std::string::npos) << log;
    EXPECT_NE(log.find("kuv record ▸ tap search_field  \"groceries\"\n"), std::string::npos)
        << "a field that hides nothing is still named by its text:\n" << log;
}

TEST_F(Recorder, ANavigationRightAfterATapReplacesIt) {
    record::start(script);
    record::observe();
    const NodeId row = labelled("sidebar_row", "Inbox");
    // This tap is printed before the capture begins, and a printed line cannot be taken back: the
    // replacement shows only in the script.
    post_event(row, ev::Clicked{});
    const std::string log = logged([&] { record::on_route("/inbox", std::string("Inbox list")); });
    EXPECT_EQ(log, "kuv record ▸ navigate → /inbox  \"Inbox list\"\n");
    // Follows the first route with no action between them, so it takes that step's place.
    record::on_route("/today", std::nullopt);
    const std::string written = contents(script);
    EXPECT_EQ(written.find("tap"), std::string::npos) << written;
    EXPECT_NE(written.find("route: \"/today\"\n"), std::string::npos) << "two routes in a row leave the last:\n" << written;
}

TEST_F(Recorder, OnlyIdentifiedElementsAndKnownEventsAreRecorded) {
    record::start(script);
    record::observe();
    // This node gets no identifier, so its click is dropped. The hovered one below has an
    // identifier, but its event is no action.
    const NodeId plain = tree::create_node("kuv.button", {});
    with_tree([&](Tree& tree) { tree.append_child(root, plain); });
    const NodeId hovered = mount("hovered");
    const std::string log = logged([&] {
        post_event(plain, ev::Clicked{});
        post_event(hovered, ev::Hover{});
    });
    EXPECT_EQ(log, "");
    EXPECT_EQ(contents(script), record::write_script({}, {}));
}

TEST_F(Recorder, TheActionLogAloneWritesNoScript) {
    // Used in place of start, this gives the recorder no file to write and changes the prefix of
    // the lines from "kuv record" to "kuvscript".
    record::start_action_log();
    record::observe();
    const NodeId toggle = mount("dark_mode");
    const std::string log = logged([&] {
        post_event(toggle, ev::SwitchChanged{true});
        record::on_route("", std::nullopt);
    });
    // A switch turned on is logged as a select with index 1, and an empty route is shown as a
    // single slash.
    EXPECT_EQ(log, "kuvscript ▸ select dark_mode = 1\nkuvscript ▸ navigate → /\n");
    EXPECT_FALSE(std::filesystem::exists(script));
}

// An empty label names nothing: the element's text names it instead.
TEST_F(Recorder, AnEmptyLabelFallsBackToTheElementsText) {
    record::start_action_log();
    record::observe();
    const NodeId buy = labelled("buy", "");
    tree::set_input_value(buy, "Buy");
    EXPECT_EQ(logged([&] { post_event(buy, ev::Clicked{}); }), "kuvscript ▸ tap buy  \"Buy\"\n");
}

TEST_F(Recorder, AnUnwritableScriptDoesNotStopRecording) {
    // The folder named missing is never created, so the file cannot be opened.
    record::start(folder.path() / "missing" / "session.yaml");
    record::observe();
    const std::string log = logged([&] { post_event(mount("ok_button"), ev::Clicked{}); });
    EXPECT_EQ(log, "kuv record ▸ tap ok_button\n");
}

TEST(RecorderText, LogLinesAndCommentsKeepLabelsOnOneLine) {
    // The JSON escapes stand for a real quotation mark and a real line break in the text.
    const Step input = *Step::from_value(Json::parse(R"({"op":"input","id":"title","text":"a\"b\n"})"));
    // The typed text is escaped, so its line break prints as a backslash and n. The label is
    // tidied instead: the blanks at its ends go, the line break and blanks inside become one
    // space, and its quotation marks stay as they are.
    EXPECT_EQ(record::log_line(input, std::string("  Say \"hi\"\n  now "), false),
              R"(kuvscript ▸ input title = "a\"b\n"  "Say "hi" now")");
    const Step typed = *Step::from_value(Json::parse(R"({"op":"input","id":"note","text":"a\u0000b\u0001\t"})"));
    EXPECT_EQ(record::log_line(typed, std::nullopt, false), R"(kuvscript ▸ input note = "a\0b\u{1}\t")");
    const Step value = *Step::from_value(Json::parse(R"({"op":"set_value","id":"volume","value":3.0})"));
    // A whole number loses its decimal part, so 3.0 prints as 3.
    EXPECT_EQ(record::log_line(value, std::nullopt, true), "kuv record ▸ set_value volume = 3");
    const Step pick = *Step::from_value(Json::parse(R"({"op":"select","id":"sort","index":-1})"));
    EXPECT_EQ(record::log_line(pick, std::nullopt, true), "kuv record ▸ select sort = -1");

    const std::vector<Step> steps{input, value};
    const std::vector<std::optional<std::string>> labels{std::string("Say \"hi\"\nnow"), std::string("Volume")};
    const std::string text = record::write_script(steps, labels);
    // In the script the label becomes a comment between quotation marks, and its own marks are
    // removed, unlike in the log line.
    EXPECT_NE(text.find("id: title # \"Say hi now\"\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Volume"), std::string::npos) << "value changes get no comment";
}

}  // namespace
}  // namespace kuv::script::testing
