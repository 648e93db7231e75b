/*
 * Drives a text field through injected typing, focus and submit events and checks three things:
 * what its binding writes, what the bound signal holds and which updates go back to the entry. A
 * contents update carries a flag that tells an echo of typed text (true) from text the program
 * imposes (false). Typed text also stays pending until Enter or loss of focus commits it with a
 * second write. Input traits are recorded apart from the other updates, and a requested selection
 * arrives only once the main loop has run.
 */
#include <kuv/tree/testing/main_loop_fixture.hpp>

#include <kuv/core/node_handler.hpp>
#include <kuv/pieces/inputs.hpp>
#include <kuv/pieces/updates.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/signal.hpp>

#include <gmock/gmock.h>
#include <glib.h>

namespace kuv::testing {
namespace {

using text_field_update::Contents;

class TextFieldTest : public MainLoopTest {
protected:
    void SetUp() override {
        MainLoopTest::SetUp();
        text = create_signal(owner, std::string());
    }

    // A binding over `text` that records every write.
    Binding<std::string> counted() {
        auto binding = Binding<std::string>::of(text);
        // The log takes its copy before the value is moved into the signal. A direct text.set does
        // not pass through here, so `writes` holds the field's own writes and not the program's.
        binding.write = [this](std::string value) {
            writes.push_back(value);
            text.set(std::move(value));
        };
        return binding;
    }

    NodeId mount(TextField field) {
        return with_owner(owner, [&] { return mount_piece(std::move(field), root); });
    }

    std::vector<TextFieldUpdate> updates() {
        std::vector<TextFieldUpdate> out;
        for (const auto& [node, value] : record->modifiers) {
            if (const auto* update = value.get<TextFieldUpdate>()) out.push_back(*update);
        }
        // Clears the whole record, including modifiers of other types and other nodes, so the next
        // call returns only what was sent in between.
        record->modifiers.clear();
        return out;
    }

    static void type(NodeId node, std::string typed) { HeadlessTree::inject(node, ev::TextChanged{std::move(typed)}); }

    Signal<std::string> text{std::string()};
    std::vector<std::string> writes;
};

TEST_F(TextFieldTest, TypingWritesTheBindingAndOnlyEchoesBackToTheEntry) {
    const NodeId node = mount(TextField(counted()));
    type(node, "a");
    type(node, "ab");
    EXPECT_THAT(writes, ::testing::ElementsAre("a", "ab"));
    // Each keystroke is echoed on its own here, since no batch joins the two deliveries.
    EXPECT_THAT(updates(), ::testing::ElementsAre(TextFieldUpdate{Contents{"a", true}}, TextFieldUpdate{Contents{"ab", true}}));
}

TEST_F(TextFieldTest, AProgramWriteAfterAKeystrokeWinsAndEnterDoesNotBringTheTypedTextBack) {
    int submits = 0;
    const NodeId node = mount(TextField(counted()).on_submit([&] { ++submits; }));
    // Runs right after the field's handler, inside the same delivery, before effects.
    attach_node_handler(node, [this](const Event& event) {
        if (event.get<ev::TextChanged>()) text.set("program");
    });
    type(node, "typed");
    EXPECT_THAT(updates(), ::testing::ElementsAre(TextFieldUpdate{Contents{"program", false}}));

    HeadlessTree::inject(node, ev::Submitted{});
    EXPECT_EQ(text.get_untracked(), "program");
    // The program's text replaced the typed one, so Enter has nothing pending to commit: it runs
    // the submit handler, and "typed" is not written a second time.
    EXPECT_THAT(writes, ::testing::ElementsAre("typed"));
    EXPECT_EQ(submits, 1);
}

TEST_F(TextFieldTest, EnterAndFocusLossCommitThePendingTextOnce) {
    int submits = 0;
    const NodeId node = mount(TextField(counted()).on_submit([&] { ++submits; }));

    HeadlessTree::inject(node, ev::Submitted{});
    EXPECT_THAT(writes, ::testing::IsEmpty()) << "nothing typed: submit without a write";
    EXPECT_EQ(submits, 1);

    type(node, "x");
    HeadlessTree::inject(node, ev::FocusChanged{true});
    HeadlessTree::inject(node, ev::FocusChanged{false});
    HeadlessTree::inject(node, ev::FocusChanged{false});
    // The first "x" comes from typing, the second from losing focus. Gaining focus writes nothing,
    // and neither does the second loss, because the first one already used up the pending text.
    EXPECT_THAT(writes, ::testing::ElementsAre("x", "x"));

    type(node, "xy");
    HeadlessTree::inject(node, ev::Submitted{});
    HeadlessTree::inject(node, ev::Submitted{});
    EXPECT_THAT(writes, ::testing::ElementsAre("x", "x", "xy", "xy"));
    // Typing writes "xy" and the first Enter commits it again. The second Enter writes nothing but
    // still submits, which makes three with the one at the start.
    EXPECT_EQ(submits, 3);
}

TEST_F(TextFieldTest, MaxLengthCountsCharactersAndCutsTheEntryAtOnce) {
    struct Case {
        std::uint32_t limit;
        std::string typed, kept;
    };
    // The limit counts characters, not bytes: "\xC3\xA9" is one character in two bytes, so a limit
    // of 3 keeps four bytes of the second text. A limit of 0 keeps nothing; it does not mean
    // unlimited.
    for (const Case& c : {Case{3, "abcdef", "abc"}, Case{3, "h\xC3\xA9llo", "h\xC3\xA9l"}, Case{0, "abc", ""},
                          Case{5, "abc", "abc"}}) {
        SCOPED_TRACE(c.typed + " limit " + std::to_string(c.limit));
        // Fields of earlier cases stay mounted on this same signal, so their updates can land in
        // the record too. That is why the record is emptied after the mount and why only the first
        // and last updates are compared below.
        text.set("start");
        const NodeId node = mount(TextField(counted()).max_length(c.limit));
        writes.clear();
        updates();
        type(node, c.typed);
        EXPECT_THAT(writes, ::testing::ElementsAre(c.kept));
        const auto sent = updates();
        ASSERT_FALSE(sent.empty());
        // A cut text is first imposed on the entry (false) and then echoed (true). Typed "abc"
        // under a limit of 5 is not cut, so the first check does not apply.
        if (c.kept != c.typed) {
            EXPECT_EQ(sent.front(), (TextFieldUpdate{Contents{c.kept, false}}));
        }
        EXPECT_EQ(sent.back(), (TextFieldUpdate{Contents{c.kept, true}}));
    }
}

TEST_F(TextFieldTest, AFieldWhoseOwnerIsGoneIgnoresLateEvents) {
    const Owner page = create_child_owner(owner);
    // Mounted by hand because the fixture's mount uses the test's main owner, which has to outlive
    // the field here.
    const NodeId node = with_owner(page, [&] { return mount_piece(TextField(counted()), root); });
    dispose_owner(page);
    type(node, "late");
    HeadlessTree::inject(node, ev::Submitted{});
    EXPECT_THAT(writes, ::testing::IsEmpty());
    EXPECT_EQ(text.get_untracked(), "");
}

TEST_F(TextFieldTest, TraitsAreSentOnlyWhenSetAndFollowAReactiveSecureFlag) {
    mount(TextField(counted()));
    EXPECT_TRUE(record->entry_options.empty());

    auto hidden = create_signal(owner, true);
    const NodeId node = mount(TextField(counted()).secure([hidden] { return hidden.get(); }).content_kind(ContentKind::Password));
    ASSERT_EQ(record->entry_options.size(), 1U);
    EXPECT_EQ(record->entry_options[0].first, node);
    EXPECT_TRUE(record->entry_options[0].second.get<TextInputTraits>()->secure);

    // The flag is already true, so this set must not send the traits again.
    hidden.set(true);
    drain_effects();
    EXPECT_EQ(record->entry_options.size(), 1U);
    hidden.set(false);
    drain_effects();
    ASSERT_EQ(record->entry_options.size(), 2U);
    // The whole set of traits is sent, not just the changed flag: the password kind is still there
    // once secure is off.
    EXPECT_EQ(*record->entry_options[1].second.get<TextInputTraits>(),
              (TextInputTraits{std::nullopt, false, false, false, ContentKind::Password}));
}

TEST_F(TextFieldTest, AReactiveEnabledFlagAndPlaceholderFollowTheirSources) {
    auto enabled = create_signal(owner, false);
    auto hint = create_signal(owner, std::string("Add a task"));
    const NodeId node =
        mount(TextField(counted()).enabled([enabled] { return enabled.get(); }).placeholder([hint] { return hint.get(); }));
    const auto* props = headless->node(node)->props.get<TextFieldProps>();
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->placeholder, "Add a task");
    EXPECT_FALSE(props->enabled);
    EXPECT_TRUE(headless->node(node)->traits.fill_width);
    // The disabled state is sent at mount although the props already hold it; the placeholder is
    // not.
    EXPECT_THAT(updates(), ::testing::ElementsAre(TextFieldUpdate{text_field_update::Enabled{false}}));

    enabled.set(true);
    hint.set("Neue Aufgabe");
    drain_effects();
    // Two sources changed before one drain, and the check leaves the order of their updates open.
    EXPECT_THAT(updates(), ::testing::UnorderedElementsAre(TextFieldUpdate{text_field_update::Enabled{true}},
                                                           TextFieldUpdate{text_field_update::Placeholder{"Neue Aufgabe"}}));
}

TEST_F(TextFieldTest, ASelectRequestSelectsTheClampedRangeAfterTheTurn) {
    text.set("h\xC3\xA9llo");
    std::optional<Trigger> trigger;
    with_owner(owner, [&] { trigger.emplace(); });
    // The range is reversed and too long for "h\xC3\xA9llo", which has five characters in six
    // bytes. 9 is cut to 5 and the ends are put in order, so 1 to 5 is selected.
    mount(TextField(counted()).select_on({*trigger, [] { return std::pair<std::uint64_t, std::uint64_t>{9, 1}; }}));
    std::vector<TextFieldUpdate> sent;
    EXPECT_FALSE(g_main_context_pending(nullptr)) << "the run at creation selects nothing";

    trigger->notify();
    drain_effects();
    EXPECT_TRUE(updates().empty()) << "the selection lands after the turn";
    EXPECT_TRUE(run_loop_until([&] {
        // Each poll empties the record, so the updates have to be gathered outside the loop
        // condition or the final check would find none.
        for (auto& update : updates()) sent.push_back(update);
        return !sent.empty();
    }));
    EXPECT_THAT(sent, ::testing::ElementsAre(TextFieldUpdate{text_field_update::Select{1, 5}}));
}

} // namespace
} // namespace kuv::testing
