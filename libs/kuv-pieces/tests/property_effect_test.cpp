/*
 * Checks property_effect, directly and through labels that use computed texts. Such an effect
 * computes a value whenever its sources change and passes it to a send function only if it differs
 * from the last one. Tests change a signal, drain the effects and count what was sent.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/pieces/label.hpp>
#include <kuv/pieces/property_effect.hpp>
#include <kuv/pieces/updates.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/signal.hpp>

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

namespace kuv::testing {
namespace {

class PropertyEffectTest : public CoreTest {
protected:
    // The label texts sent to nodes since the last call.
    std::vector<std::string> sent_texts() {
        // Empties the record as it reads, so each call reports only new texts. std::get throws if
        // a label update holds anything but a text.
        std::vector<std::string> texts;
        for (const auto& [node, value] : record->modifiers) {
            if (const auto* update = value.get<LabelUpdate>()) texts.push_back(std::get<label_update::Text>(*update).text);
        }
        record->modifiers.clear();
        return texts;
    }
};

TEST_F(PropertyEffectTest, ALabelResendsItsTextOnlyWhenTheTextChanged) {
    auto count = create_signal(owner, 1);
    with_owner(owner, [&] {
        mount_piece(label([count] { return count.get() > 2 ? std::string("many") : std::string("few"); }), root);
    });
    EXPECT_THAT(sent_texts(), ::testing::IsEmpty()) << "the mount value needs no update";

    // From 1 to 2 the function runs again but still answers "few", so the label gets nothing.
    count.set(2);
    drain_effects();
    EXPECT_THAT(sent_texts(), ::testing::IsEmpty());

    // Cleared so that the count below covers this one change and not the mount.
    record->operations.clear();
    count.set(3);
    drain_effects();
    EXPECT_THAT(sent_texts(), ::testing::ElementsAre("many"));
    EXPECT_EQ(std::ranges::count(record->operations, "apply_update"), 1);
}

TEST_F(PropertyEffectTest, AnUnsetStartSendsOnceAtCreationAndANaNOnEveryRun) {
    auto source = create_signal(owner, std::numeric_limits<double>::quiet_NaN());
    std::vector<double> sent;
    with_owner(owner, [&] {
        // Without a start value there is nothing to compare with, so the first run sends. NaN
        // differs even from itself, so the second run sends too.
        property_effect<double>([source] { return source.get(); }, std::nullopt,
                                [&](const double& value) { sent.push_back(value); });
    });
    ASSERT_EQ(sent.size(), 1U);
    source.set(std::numeric_limits<double>::quiet_NaN());
    drain_effects();
    EXPECT_EQ(sent.size(), 2U);
    EXPECT_TRUE(std::isnan(sent.back()));
}

TEST_F(PropertyEffectTest, TheSendIsUntrackedSoWhatItReadsNeverReRunsTheEffect) {
    auto source = create_signal(owner, 1);
    auto read_by_send = create_signal(owner, 0);
    int runs = 0;
    with_owner(owner, [&] {
        property_effect<int>(
            [&, source] {
                ++runs;
                // The only tracked read. The send function also calls get(), but a change to that
                // signal must leave `runs` at 1.
                return source.get();
            },
            std::nullopt, [read_by_send](const int&) { (void)read_by_send.get(); });
    });
    read_by_send.set(5);
    drain_effects();
    EXPECT_EQ(runs, 1);
}

TEST_F(PropertyEffectTest, EffectsDieWithTheOwnerTheyWereMountedUnder) {
    auto text = create_signal(owner, std::string("a"));
    const Owner page = create_child_owner(owner);
    with_owner(page, [&] { mount_piece(label([text] { return text.get(); }), root); });
    // The label's effect goes with `page`; the signal belongs to the fixture's owner and can still
    // be set.
    dispose_owner(page);
    text.set("b");
    drain_effects();
    EXPECT_THAT(sent_texts(), ::testing::IsEmpty());
}

TEST_F(PropertyEffectTest, OneSignalReadByManyLabelsResendsEachOnce) {
    auto text = create_signal(owner, std::string("a"));
    with_owner(owner, [&] {
        // Every label has its own effect on the one signal: a new text gives 50 sends, and setting
        // the same text again gives none.
        for (int i = 0; i < 50; ++i) mount_piece(label([text] { return text.get(); }), root);
    });
    text.set("b");
    drain_effects();
    EXPECT_EQ(sent_texts().size(), 50U);
    text.set("b");
    drain_effects();
    EXPECT_THAT(sent_texts(), ::testing::IsEmpty());
}

} // namespace
} // namespace kuv::testing
