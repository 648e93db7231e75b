/*
 * Checks the state that rendering shares between calls: capture requests and their results, the
 * record of piece kinds without a renderer, the per-thread input marks of nodes, and the probes
 * that decide whether host frames have settled. Clamping of a text selection is tested as a plain
 * function. Marks are tested on fresh threads so they start empty, while placeholder tests use
 * kind names of their own because a kind is announced once. Added frame probes outlast their test,
 * so what they capture must too.
 */
#include <kuv/spec/capture_slot.hpp>
#include <kuv/spec/placeholder.hpp>
#include <kuv/spec/render_queries.hpp>

#include <kuv/base/log.hpp>
#include <kuv/testing/fresh_thread.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using kuv::CaptureSlot;
using kuv::CaptureState;
using Bytes = std::vector<std::uint8_t>;

TEST(CaptureSlot, RequestsMoveFromPendingToTheirOutcome) {
    CaptureSlot slot;
    EXPECT_EQ(slot.poll(), CaptureState::none());
    EXPECT_TRUE(slot.begin(7));
    EXPECT_EQ(slot.poll(), CaptureState::pending());
    // A result counts only if its id is that of the pending request, so the one for 8 leaves 7
    // pending. Completing 7 without bytes ends the request and returns the slot to none, after
    // which a late result for 7 is dropped.
    slot.complete(8, Bytes{1, 2});
    EXPECT_EQ(slot.poll(), CaptureState::pending());
    slot.complete(7, std::nullopt);
    EXPECT_EQ(slot.poll(), CaptureState::none());
    slot.complete(7, Bytes{3});  // late
    EXPECT_EQ(slot.poll(), CaptureState::none());
    // The id begun last is refused even though its request has ended, and the refusal leaves the
    // state alone.
    EXPECT_FALSE(slot.begin(7));
    EXPECT_EQ(slot.poll(), CaptureState::none());
    EXPECT_TRUE(slot.begin(9));
    EXPECT_EQ(slot.poll(), CaptureState::pending());
}

TEST(CaptureSlot, AResultStaysUntilTheNextRequest) {
    CaptureSlot slot;
    ASSERT_TRUE(slot.begin(7));
    slot.complete(7, Bytes{0x89, 0x50});
    EXPECT_EQ(slot.poll(), CaptureState::ready({0x89, 0x50}));
    // Polling does not use up the result. It also survives the refused begin(7) below and is
    // discarded once begin(9) is accepted.
    EXPECT_EQ(slot.poll().bytes(), (Bytes{0x89, 0x50}));
    EXPECT_FALSE(slot.begin(7));
    EXPECT_TRUE(slot.poll().is_ready());
    ASSERT_TRUE(slot.begin(9));
    EXPECT_EQ(slot.poll(), CaptureState::pending());
    // The refusal compares with the latest id, now 9, not with the whole history.
    EXPECT_TRUE(slot.begin(7));  // an earlier id is accepted again
}

// The log threshold is shared with other tests, so it is saved before each test and put back in
// TearDown, which GoogleTest runs even after a failed assertion.
class PlaceholderRecord : public ::testing::Test {
protected:
    void SetUp() override { m_threshold = kuv::log::threshold(); }
    void TearDown() override { kuv::log::set_threshold(m_threshold); }

private:
    kuv::log::Level m_threshold{};
};

TEST_F(PlaceholderRecord, AnnouncesEachKindOnce) {
    kuv::log::set_threshold(kuv::log::Level::Warn);
    kuv::log::Capture capture;
    kuv::placeholder::report("test.chart", "gtk");
    kuv::placeholder::report("test.chart", "gtk");
    EXPECT_EQ(capture.messages("kuv_spec::placeholder"),
              std::vector<std::string>{"no renderer for piece kind \"test.chart\" on gtk — is the piece's gtk feature "
                                       "enabled? (rendering a placeholder)"});
    const auto kinds = kuv::placeholder::recorded_kinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "test.chart"), 1);
}

TEST_F(PlaceholderRecord, KeepsKindsInByteOrder) {
    kuv::placeholder::report("test.order.b", "gtk");
    // Reported after "b" on purpose: a list kept in order of arrival would not pass. A kind that
    // is a prefix of another sorts before it.
    kuv::placeholder::report("test.order.a", "gtk");
    kuv::placeholder::report("test.order.a.longer", "gtk");
    const auto kinds = kuv::placeholder::recorded_kinds();
    EXPECT_TRUE(std::is_sorted(kinds.begin(), kinds.end()));
    auto position = [&](const char* kind) { return std::find(kinds.begin(), kinds.end(), kind) - kinds.begin(); };
    EXPECT_LT(position("test.order.a"), position("test.order.a.longer"));
    EXPECT_LT(position("test.order.a.longer"), position("test.order.b"));
}

TEST_F(PlaceholderRecord, RecordsWithoutLoggingWhenWarningsAreOff) {
    kuv::log::set_threshold(kuv::log::Level::Error);
    kuv::log::Capture capture;
    // The first report happens while warnings are off, yet it uses up the kind's single
    // announcement: repeating it at Warn still logs nothing.
    kuv::placeholder::report("test.silent", "gtk");
    kuv::log::set_threshold(kuv::log::Level::Warn);
    kuv::placeholder::report("test.silent", "gtk");
    EXPECT_TRUE(capture.messages("kuv_spec::placeholder").empty());
    const auto kinds = kuv::placeholder::recorded_kinds();
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "test.silent"), kinds.end());
}

TEST(NodeInputSets, AnswerPerThreadAndForgetRemovedNodes) {
    // A new thread starts with empty sets, whatever other tests have marked on theirs.
    kuv::testing::on_fresh_thread([] {
        EXPECT_FALSE(kuv::spec_set_contains(5));
        EXPECT_FALSE(kuv::spec_sets_contain_both(5));
        kuv::spec_mark_key_input(5);
        kuv::spec_mark_text_input(6);
        EXPECT_TRUE(kuv::spec_set_contains(5));
        EXPECT_FALSE(kuv::spec_sets_contain_both(5));
        // spec_set_contains answers for key input, so node 6, marked for text input alone, is not
        // found. Node 5 satisfies spec_sets_contain_both once it carries both marks.
        EXPECT_FALSE(kuv::spec_set_contains(6));
        kuv::spec_mark_text_input(5);
        EXPECT_TRUE(kuv::spec_sets_contain_both(5));
        // The outer thread still holds its mark on 5 at this point, so the inner answer shows that
        // marks are not shared.
        kuv::testing::on_fresh_thread([] { EXPECT_FALSE(kuv::spec_set_contains(5)); });
        kuv::spec_sets_forget(5);
        EXPECT_FALSE(kuv::spec_set_contains(5));
        EXPECT_FALSE(kuv::spec_sets_contain_both(5));
    });
}

TEST(HostFrames, SettledWhenEveryProbeSaysSoAskedInOrderUntilOneDoesNot) {
    EXPECT_TRUE(kuv::host_frames_settled());
    // The probes stay for the whole process, so they own what they touch.
    struct Seen {
        std::vector<int> asked;
        bool second_pending = true;
    };
    auto seen = std::make_shared<Seen>();
    kuv::add_host_frame_probe([seen] {
        seen->asked.push_back(1);
        return true;
    });
    kuv::add_host_frame_probe([seen] {
        seen->asked.push_back(2);
        // A probe may use the list itself: the lock is not held while it runs.
        if (seen->second_pending) kuv::add_host_frame_probe([] { return true; });
        return !seen->second_pending;
    });
    kuv::add_host_frame_probe([seen] {
        seen->asked.push_back(3);
        return true;
    });
    // Probe 2 answers false, so probe 3 is not asked. During this call probe 2 also appends a
    // fourth probe that always answers true; the second round asks it too, but it leaves no entry
    // in asked.
    EXPECT_FALSE(kuv::host_frames_settled());
    EXPECT_EQ(seen->asked, (std::vector<int>{1, 2}));
    seen->second_pending = false;
    seen->asked.clear();
    EXPECT_TRUE(kuv::host_frames_settled());
    EXPECT_EQ(seen->asked, (std::vector<int>{1, 2, 3}));
}

TEST(ClampSelection, LimitsToTheCharactersAndOrdersTheEnds) {
    struct Case {
        std::uint64_t start, end;
        std::string text;
        std::pair<std::uint64_t, std::uint64_t> clamped;
    };
    // Limits are counted in characters, not bytes: the first text has five characters in six
    // bytes, so 10 is cut to 5 and the pair (5, 2) is then swapped to (2, 5). The two emoji take
    // eight bytes but count as 2.
    const Case cases[] = {
        {10, 2, "h\xC3\xA9llo", {2, 5}},
        {3, 3, "", {0, 0}},
        {1, 4, "abcdef", {1, 4}},
        {6, 0, "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", {0, 2}},
        {UINT64_MAX, UINT64_MAX, "ab", {2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(kuv::clamp_selection(c.start, c.end, c.text), c.clamped);
    }
}

} // namespace
