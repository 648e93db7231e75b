/*
 * Exercises the merging of settings groups from the app and from providers, and the install step
 * that turns a Preferences description into a stored registry. The constexpr providers are the
 * shared inputs, and placed() reduces results to id and order so that content and sequence are
 * compared together. The merge tests call merge_groups directly and read its complaints from a log
 * capture. The install tests go through Preferences and depend on per-thread state, the locale and
 * a counter, which the fixture resets before each test.
 */
#include "../src/lib/settings_state.hpp"

#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/base/log.hpp>
#include <kuv/localization/localizer.hpp>
#include <kuv/piece-settings/registry.hpp>

#include <gmock/gmock.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace kuv::settings {
namespace {

SettingsGroup group_of(std::string id, std::int32_t order = 0) {
    SettingsGroup group(std::move(id), std::string("title"));
    group.order = order;
    return group;
}

int linked_installs = 0;
int probe_asked = 0;

// The provider's own order, the last field, ends up on the merged group: group_of gives "late" the
// order 0, yet the tests expect it at 800.
constexpr SettingsProvider alpha{"alpha", [] { return true; }, [] { return group_of("alpha"); }, nullptr, 0};
// Differs from alpha in provider id but makes the same group id, so a clash between the two can be
// noticed only through the groups they return.
constexpr SettingsProvider alpha_again{"alpha-again", [] { return true; }, [] { return group_of("alpha"); }, nullptr, 5};
constexpr SettingsProvider late{"late", [] { return true; }, [] { return group_of("late"); }, nullptr, 800};
constexpr SettingsProvider takes_general{"takes-general", [] { return true; }, [] { return group_of("general"); },
                                         nullptr, 10};
constexpr SettingsProvider disabled{"disabled", [] { return false; }, [] { return group_of("disabled"); }, nullptr, 0};
// The predicate counts each call before it answers true, so a count of 0 proves it was not called
// at all.
constexpr SettingsProvider probe{"probe", [] { return ++probe_asked > 0; }, [] { return group_of("probe"); }, nullptr, 0};
constexpr std::array linked{SettingsProvider{"linked", [] { return true; }, [] { return group_of("linked"); },
                                             [] { ++linked_installs; }, 300}};
// Constructed during static initialisation, so installs in this binary find the linked provider
// without naming it. A test that must not see it sets without_linked_providers.
const Providers::Registrar registrar{"kuv-piece-settings-tests", linked};

using Placed = std::pair<std::string, std::int32_t>;

// Keeps the sequence of the groups, so comparing the result checks sorting as well as which groups
// survived.
std::vector<Placed> placed(const std::vector<SettingsGroup>& groups) {
    std::vector<Placed> out;
    for (const SettingsGroup& group : groups) out.emplace_back(group.id, group.order);
    return out;
}

TEST(MergeGroups, CollisionsAreResolvedAndTheOrderIsFixed) {
    struct Case {
        const char* name;
        std::vector<Placed> app;
        std::vector<const SettingsProvider*> providers;
        std::vector<Placed> installed;
        std::vector<std::string> errors;
    };
    // In the case with equal orders, b, a and alpha share order 0 and stay in input order, app
    // before provider; b ahead of a shows that ids do not break ties. first at -1 moves to the
    // front, and late at 800 lands before the app's z at 900.
    const std::vector<Case> cases{
        {"nothing installs nothing", {}, {}, {}, {}},
        {"two providers with one id: the first contributes",
         {},
         {&alpha, &alpha_again},
         {{"alpha", 0}},
         {"kuv-piece-settings: two providers contribute a group with the id alpha; the second is left out"}},
        {"a provider's id wins over the app's, whatever the orders",
         {{"general", 0}, {"sync", 20}},
         {&takes_general},
         {{"general", 10}, {"sync", 20}},
         {"kuv-piece-settings: the group id general belongs to a provider's group; the app's group under that id is "
          "left out, give it another id"}},
        {"two app groups with one id: the first stays",
         {{"x", 3}, {"x", 1}},
         {},
         {{"x", 3}},
         {"kuv-piece-settings: two groups have the id x; the second is left out"}},
        {"equal orders keep app groups first, then providers, in their order",
         {{"z", 900}, {"b", 0}, {"a", 0}, {"first", -1}},
         {&late, &alpha},
         {{"first", -1}, {"b", 0}, {"a", 0}, {"alpha", 0}, {"late", 800}, {"z", 900}},
         {}},
        {"a disabled provider contributes nothing and is not reported", {{"a", 0}}, {&disabled}, {{"a", 0}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SettingsGroup> app;
        // Groups are built afresh for each case because merge_groups takes them by move.
        for (const auto& [id, order] : c.app) app.push_back(group_of(id, order));
        // Must exist before the merge, since it collects what is logged during the call. A new one
        // per case keeps messages from running over into the next.
        log::Capture capture;
        const auto installed = merge_groups(std::move(app), c.providers, {});
        EXPECT_EQ(placed(installed), c.installed);
        // The whole list is compared, so a message too many fails a case just as a missing one
        // does.
        EXPECT_EQ(capture.messages("kuv_piece_settings"), c.errors);
    }
}

TEST(MergeGroups, AnExcludedProviderIsNeverAskedWhetherItIsEnabled) {
    // The counter is a namespace variable that outlives a test, so it is cleared here and not
    // assumed to be 0.
    probe_asked = 0;
    const std::array<std::string_view, 1> excluded{"probe"};
    // alpha is not excluded and must still come through, which shows that the exclusion drops one
    // provider and not the whole merge.
    const std::array<const SettingsProvider*, 2> providers{&probe, &alpha};
    EXPECT_EQ(placed(merge_groups({}, providers, excluded)), (std::vector<Placed>{{"alpha", 0}}));
    EXPECT_EQ(probe_asked, 0);
}

TEST(SettingsGroupBuilder, RowsJoinTheLastSectionOnlyWhileItHasNoHeaderOrFooter) {
    const auto row = [] { return SettingsRow::caption(std::string("row")); };
    const SettingsGroup group = group_of("g")
                                    .row(row())
                                    .row(row())
                                    .section(SettingsSection{}.header_text(std::string("Header")).row(row()))
                                    .row(row())
                                    .section(SettingsSection{}.footer_text(std::string("Footer")))
                                    .row(row());
    // Traced: two rows share an implicit section (2), the header section brings one row (1), the
    // next row opens a new section (1), the footer section is empty (0), and the last row opens
    // another (1).
    std::vector<std::size_t> sizes;
    for (const SettingsSection& section : group.sections) sizes.push_back(section.rows.size());
    EXPECT_THAT(sizes, ::testing::ElementsAre(2U, 1U, 1U, 0U, 1U));
    // Index 2 is the section opened by the row after "Header"; it must not inherit that header.
    EXPECT_FALSE(group.sections[2].header);
}

// The settings state is per thread and outlives a test: each test starts
// and leaves it as a thread that never installed settings has it.
class InstallTest : public testing::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        detail::settings_state() = {};
        localization::set_locale("en");
        linked_installs = 0;
    }
    // The state is cleared before the base teardown, so its hold on the registry ends while the
    // core fixture is still up.
    void TearDown() override {
        detail::settings_state() = {};
        CoreTest::TearDown();
    }
    // Changes what the toolkit reports from this call on; registries installed earlier are not
    // rebuilt.
    void support(Cap cap) { record->capabilities[static_cast<std::size_t>(cap)] = SupportLevel::Native; }
};

TEST_F(InstallTest, ALinkedProviderNamedAgainContributesOnce) {
    // linked[0] arrives twice, through the registrar and by name. One group and one run of its
    // install hook show that both paths are folded into one.
    const auto registry = Preferences{}.provider(linked[0]).provider(alpha).install();
    EXPECT_EQ(placed(registry->groups), (std::vector<Placed>{{"alpha", 0}, {"linked", 300}}));
    EXPECT_EQ(linked_installs, 1);
}

TEST_F(InstallTest, WithoutLinkedProvidersOnlyTheNamedOnesContribute) {
    auto description = Preferences{}.group(group_of("general")).provider(late);
    description.without_linked_providers = true;
    const auto registry = std::move(description).install();
    EXPECT_EQ(placed(registry->groups), (std::vector<Placed>{{"general", 0}, {"late", 800}}));
    // Leaving out linked providers must also skip their install hooks, not just their groups.
    EXPECT_EQ(linked_installs, 0);
}

TEST_F(InstallTest, TheRegistryIsStoredAndASecondInstallReplacesIt) {
    EXPECT_EQ(installed_registry(), nullptr);
    const auto first = Preferences{}.install();
    EXPECT_EQ(installed_registry(), first);
    const auto second = Preferences{}.group(group_of("general")).install();
    EXPECT_EQ(installed_registry(), second);
    // first is still readable after being replaced, because the local pointer keeps that registry
    // alive.
    EXPECT_TRUE(first->selected_group.get_untracked().empty());
    EXPECT_TRUE(second->page_path.get_untracked().empty());
    EXPECT_FALSE(second->has_navigation_entry);
}

TEST_F(InstallTest, AutomaticPresentationIsInAppUnlessTheToolkitHasMenusAndWindows) {
    const auto without_menu = Preferences{}.install();
    EXPECT_TRUE(without_menu->in_app);
    EXPECT_TRUE(without_menu->needs_navigation_entry());
    support(Cap::AppMenu);
    EXPECT_TRUE(Preferences{}.install()->in_app);
    // The same registry that answered true above now answers false, so the need for an entry is
    // worked out at each call, while in_app is settled at install. AppMenu alone does not change
    // in_app; MultiWindow is needed too.
    EXPECT_FALSE(without_menu->needs_navigation_entry()) << "the menu reaches the settings";
    support(Cap::MultiWindow);
    EXPECT_FALSE(Preferences{}.install()->in_app);
    // Both capabilities are present by now, so automatic presentation would give false; the
    // explicit choice wins.
    auto forced = Preferences{};
    forced.presentation = SettingsPresentation::InApp;
    EXPECT_TRUE(std::move(forced).install()->in_app);
}

TEST_F(InstallTest, TheDefaultTitleFollowsTheLocale) {
    const auto registry = Preferences{}.install();
    EXPECT_EQ(registry->title.get_untracked(), "Settings") << "no desktop toolkit runs the tests";
    // Nothing is installed again: the default title is looked up when read, so the existing
    // registry changes language.
    localization::set_locale("de");
    EXPECT_EQ(registry->title.get_untracked(), "Einstellungen") << "the German message, not a fallback";
    auto titled = Preferences{};
    titled.title = std::string("Options");
    EXPECT_EQ(std::move(titled).install()->title.get_untracked(), "Options");
}

TEST_F(InstallTest, HiddenGroupsAreNotFoundByTheirId) {
    auto hidden = group_of("hidden");
    hidden.visible = std::make_shared<const std::function<bool()>>([] { return false; });
    const auto registry = Preferences{}.group(std::move(hidden)).group(group_of("shown")).install();
    EXPECT_EQ(visible_group(*registry, "hidden"), nullptr);
    // Fatal on failure because the next line dereferences the result.
    ASSERT_NE(visible_group(*registry, "shown"), nullptr);
    EXPECT_EQ(visible_group(*registry, "shown")->id, "shown");
}

} // namespace
} // namespace kuv::settings
