// My Day, overdue items and the badges follow the local date while the
// program runs: each periodic tick reads the date again, and a new date
// re-derives.
#include "scene_fixture.hpp"

#include <ostrel/navigation/destinations.hpp>

#include <gmock/gmock.h>

namespace ostrel {
namespace {

using namespace fixtures;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

class MidnightTest : public SceneTest {
protected:
    std::string for_tomorrow, due_tomorrow;
    std::shared_ptr<int> runs;
    std::shared_ptr<std::vector<std::string>> shown = std::make_shared<std::vector<std::string>>();

    void SetUp() override {
        clock->jump_to(local_time(std::chrono::year(2025) / 3 / 10, 23h, 58min));
        SceneTest::SetUp();
        for_tomorrow = create_in("inbox", DocumentKind::Task, "Dentist", {{"day", "2025-03-11"}});
        due_tomorrow = create_in("inbox", DocumentKind::Note, "Rent", {{"due", "2025-03-11"}});
        scene->select_destination(Destination::parse("today"));
        // A view of My Day: its rows and badge, re-derived by an effect.
        runs = count_runs([view = *scene, shown = shown] {
            *shown = {};
            for (const DocumentRef& row : view.visible_items()) shown->push_back(row->id);
            shown->push_back(std::to_string(destination_count(view, "today")));
        });
    }
};

TEST_F(MidnightTest, MyDayAndOverdueItemsFollowMidnight) {
    EXPECT_THAT(*shown, ElementsAre("0"));

    clock->advance(1min);
    scene->read_date_again();
    kuv::drain_effects();
    EXPECT_EQ(scene->today.get_untracked(), "2025-03-10");
    EXPECT_EQ(*runs, 1) << "the same date re-derives nothing";

    clock->advance(2min);
    scene->read_date_again();
    kuv::drain_effects();
    EXPECT_EQ(scene->today.get_untracked(), "2025-03-11");
    EXPECT_EQ(*runs, 2);
    ASSERT_EQ(shown->size(), 3u);
    EXPECT_THAT(std::vector(shown->begin(), shown->end() - 1), UnorderedElementsAre(for_tomorrow, due_tomorrow));
    EXPECT_EQ(shown->back(), "2");

    // A day later the item marked for the 11th leaves My Day; the overdue one stays.
    clock->advance(std::chrono::hours(24));
    scene->read_date_again();
    kuv::drain_effects();
    EXPECT_EQ(scene->today.get_untracked(), "2025-03-12");
    EXPECT_THAT(*shown, ElementsAre(due_tomorrow, "1"));
}

TEST_F(MidnightTest, TheDateTurnsOnlyWhenReadAgain) {
    // Past midnight, the scene keeps the date it read until the next tick.
    clock->advance(std::chrono::hours(9));
    kuv::drain_effects();
    EXPECT_EQ(scene->today.get_untracked(), "2025-03-10");
    EXPECT_THAT(*shown, ElementsAre("0"));

    scene->read_date_again();
    kuv::drain_effects();
    EXPECT_EQ(scene->today.get_untracked(), "2025-03-11");
    EXPECT_EQ(shown->back(), "2");
}

} // namespace
} // namespace ostrel
