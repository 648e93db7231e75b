// The drop step against drop targets kept by the tree: what the target is
// offered and handed, and where an element without a target sends its drop.
#include "steps_fixture.hpp"

#include <kuv/core/input_tree.hpp>
#include <kuv/spec/drop_target.hpp>

#include <filesystem>
#include <unordered_map>

namespace kuv::script::testing {
namespace {

// A headless tree that keeps the drop targets set on its nodes.
class DropKeepingTree final : public kuv::testing::HeadlessTree {
public:
    using HeadlessTree::HeadlessTree;
    // A later target for the same node replaces the earlier one.
    void set_drop_target(NodeId node, AnyValue target) override { m_targets[node] = std::move(target); }
    // The value is returned as a copy, so the caller does not hold a reference into the map. A
    // node without a target gives nullopt and gains no entry, as find() does not insert.
    std::optional<AnyValue> drop_target_of(NodeId node) override {
        const auto found = m_targets.find(node);
        if (found == m_targets.end()) return std::nullopt;
        return found->second;
    }

private:
    std::unordered_map<NodeId, AnyValue> m_targets;
};

// The target that accept() installs writes down each offer, drop and leave in the fixture, and the
// tests compare those records with the step's Response.
class DropStep : public StepsTest {
protected:
    // The base fixture sets up first, then its tree is replaced. Nodes have to be mounted after
    // this, or their targets would not be kept.
    void SetUp() override {
        StepsTest::SetUp();
        install_own_tree<DropKeepingTree>();
    }

    // A target on the node taking `types`, recording what it sees.
    void accept(NodeId node, std::vector<std::string> types) {
        // The callbacks capture the fixture by pointer, so the target must not be called after the
        // test object is gone. Returning drop_copy accepts the drop.
        DropTarget target([this](DropEvent event) {
            dropped.push_back(std::move(event));
            return drop_copy;
        });
        target.accepted_types = std::move(types);
        target.on_enter = [this](const DragOffer& offer) { offers.push_back(offer); };
        target.on_leave = [this] { ++leaves; };
        // The target is moved into the tree, so its types and callbacks have to be set before this
        // line.
        with_tree([&](InputTree& input) { input.set_drop_target(node, AnyValue::make<DropTarget>(std::move(target))); });
    }

    static std::string text_of(const TransferRepresentation& representation) {
        const auto bytes = representation.data.span();
        return {bytes.begin(), bytes.end()};
    }

    std::vector<DragOffer> offers;
    std::vector<DropEvent> dropped;
    int leaves = 0;
};

// The target takes only the URI list, yet it is offered both types and handed both
// representations: one accepted type is enough. Files and text travel as two representations of a
// single item.
TEST_F(DropStep, FilesAndTextAreOfferedAsAUriListAndPlainText) {
    const auto zone = mount("import_zone", {0, 0, 200, 40});
    accept(zone, {"text/uri-list"});
    const Response answer =
        run(R"({"op":"drop","id":"import_zone","files":["/tmp/a b.md","/tmp/ä%.txt"],"text":"hello","at":[5,6]})");
    ASSERT_TRUE(answer.ok) << answer.error_text.value_or("");
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].types, (std::vector<std::string>{"text/uri-list", "text/plain"}));
    EXPECT_EQ(offers[0].operations, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(offers[0].x, 5);
    EXPECT_EQ(offers[0].y, 6);
    ASSERT_EQ(dropped.size(), 1u);
    ASSERT_EQ(dropped[0].items.size(), 1u);
    const auto& representations = dropped[0].items[0].representations;
    ASSERT_EQ(representations.size(), 2u);
    EXPECT_EQ(representations[0].mime_type, "text/uri-list");
    // Paths are percent-encoded byte by byte: the space becomes %20, ä is the two UTF-8 bytes C3
    // A4, and a literal percent sign becomes %25. Slashes stay. Each URI ends in CRLF, the last
    // one too.
    EXPECT_EQ(text_of(representations[0]), "file:///tmp/a%20b.md\r\nfile:///tmp/%C3%A4%25.txt\r\n");
    EXPECT_EQ(representations[1].mime_type, "text/plain");
    EXPECT_EQ(text_of(representations[1]), "hello");
    EXPECT_EQ(leaves, 1) << "the drop ends the hover";
}

TEST_F(DropStep, ARelativePathIsSentAsAnAbsoluteUri) {
    const auto zone = mount("import_zone");
    accept(zone, {"text/uri-list"});
    ASSERT_TRUE(run(R"({"op":"drop","id":"import_zone","files":["notes/today.md"]})").ok);
    ASSERT_EQ(dropped.size(), 1u);
    // The path is resolved against the working directory of the process that runs the step, here
    // the test itself.
    const std::string expected = "file://" + (std::filesystem::current_path() / "notes/today.md").string() + "\r\n";
    EXPECT_EQ(text_of(dropped[0].items[0].representations[0]), expected);
}

TEST_F(DropStep, AnElementWithoutATargetDropsOnItsNearestAncestorsTarget) {
    const auto list = mount("inbox_list", {0, 0, 300, 300});
    accept(list, {"text/plain"});
    // Attached by hand to make it a child of the list, whose target it should reach.
    const auto row = tree::create_node("kuv.container", {});
    with_tree([&](Tree& tree) {
        tree.append_child(list, row);
        tree.set_element_id(row, "inbox_row");
    });
    // The centre of this frame is 100 / 2 = 50 and 20 / 2 = 10. The list's own centre would be
    // 150, 150, so the checks below tell the two apart.
    headless->set_frame(row, {0, 0, 100, 20});
    ASSERT_TRUE(run(R"({"op":"drop","id":"inbox_row","text":"x"})").ok);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].x, 50) << "the point is the element's own centre";
    EXPECT_EQ(dropped[0].y, 10);
}

// The hover outlasts the first step: `enter` and `leave` are separate runs, and `leave` needs
// neither text nor files.
TEST_F(DropStep, PhasesEnterAndLeaveWithoutDropping) {
    const auto zone = mount("import_zone");
    accept(zone, {"text/plain"});
    ASSERT_TRUE(run(R"({"op":"drop","id":"import_zone","text":"x","phase":"enter"})").ok);
    EXPECT_EQ(offers.size(), 1u);
    ASSERT_TRUE(run(R"({"op":"drop","id":"import_zone","phase":"leave"})").ok);
    EXPECT_EQ(leaves, 1);
    EXPECT_TRUE(dropped.empty());
}

TEST_F(DropStep, RefusalsAndUnknownPhases) {
    mount("bare");
    const auto zone = mount("import_zone");
    accept(zone, {"text/uri-list"});
    struct Case {
        std::string_view step, message;
        bool retryable;
    };
    // A missing element or target may still turn up, so those are retryable. A type the target
    // does not take and an unknown phase stay wrong however often they are tried. The same
    // mismatch is worded differently on entering and on dropping.
    const Case cases[] = {
        {R"({"op":"drop","id":"gone","text":"x"})", R"(no element "gone")", true},
        {R"({"op":"drop","id":"bare","text":"x"})", R"("bare" has no drop target)", true},
        {R"({"op":"drop","id":"import_zone","text":"x","phase":"enter"})", R"("import_zone" refuses this drag)",
         false},
        {R"({"op":"drop","id":"import_zone","text":"x"})", R"("import_zone" refused the drop)", false},
        {R"({"op":"drop","id":"import_zone","text":"x","phase":"over"})",
         R"(unknown drop phase "over" (enter, leave or drop))", false},
    };
    for (const auto& [step, message, retryable] : cases) {
        SCOPED_TRACE(std::string(step));
        expect_failure(run(step), message, retryable);
    }
    // None of the cases may reach the drop callback, not even those aimed at an element that has a
    // target.
    EXPECT_TRUE(dropped.empty());
}

}  // namespace
}  // namespace kuv::script::testing
