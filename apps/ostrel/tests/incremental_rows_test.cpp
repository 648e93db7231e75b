// The item list's rows, the smart-list counts, the tag names, the lists and
// groups and each item's steps follow each change by narrowing or moving
// what they derived last; rows handed out stay as they were. Random edits,
// captures, completions, trashing and restoring, searches, sort orders,
// dates and destination switches drive a scene on a real database; after
// every step what the scene shows must equal a derivation from scratch of
// its documents, written here from the rules alone.
#include "navigation/visible_rows.hpp"
#include "scene_fixture.hpp"

#include <ostrel/model/fields.hpp>
#include <ostrel/navigation/destinations.hpp>

#include <kuv/base/utf8.hpp>
#include <kuv/persistence/fold.hpp>
#include <kuv/reactive/tracking.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <tuple>

namespace ostrel {
namespace {

using namespace fixtures;

struct Expected {
    std::vector<std::string> rows;
    std::vector<std::size_t> counts;
    std::vector<std::string> tags;
    std::vector<std::string> containers;
    // Each item's step ids, for the items that have any.
    std::map<std::string, std::vector<std::string>> steps;
};

std::vector<std::string> ids_of(const SharedDocuments& documents) {
    std::vector<std::string> ids;
    for (const auto& [id, held] : documents) ids.emplace_back(id);
    return ids;
}

// What the scene shows: the rows, counts and tag names as the list and the
// sidebar read them, the containers and the steps of every item.
Expected shown_by(const Scene& scene) {
    Expected shown;
    for (const DocumentRef& row : scene.visible_items()) shown.rows.push_back(row->id);
    shown.counts = scene.smart_list_counts.get();
    shown.tags = scene.tag_names();
    shown.containers = ids_of(scene.containers());
    for (const auto& [id, held] : scene.documents.get()) {
        if (auto steps = ids_of(scene.steps_under(id)); !steps.empty()) shown.steps.emplace(id, std::move(steps));
    }
    return shown;
}

bool mentions(std::string_view text, std::string_view needle) { return text.find(needle) != std::string_view::npos; }

// The rows, counts and tag names as the rules define them, from nothing but
// the documents and the scene's inputs.
Expected derive_from_scratch(const Scene& scene) {
    const SharedDocuments all = scene.documents.get_untracked();
    const Destination destination = scene.destination.get_untracked();
    const std::string today = scene.today.get_untracked();
    const std::string needle = kuv::persistence::fold_case(kuv::utf8::trim(scene.search.get_untracked()));
    const SortMode mode = scene.sort.get_untracked();

    using Key = std::tuple<bool, bool, std::string, std::string, std::string>;
    std::vector<Key> keys;
    for (const auto& [id, held] : all) {
        const Document& document = *held;
        if (!in_destination(document, destination, all, today)) continue;
        const auto tags = document.tags();
        const bool found = needle.empty() || mentions(kuv::persistence::fold_case(title(document)), needle) ||
                           mentions(kuv::persistence::fold_case(body(document)), needle) ||
                           std::ranges::any_of(tags, [&](const std::string& tag) { return mentions(tag, needle); });
        if (!found) continue;
        const std::string due_date(due(document));
        keys.emplace_back(mode == SortMode::Focus && !is_starred(document),
                          mode != SortMode::Title && due_date.empty(), mode == SortMode::Title ? "" : due_date,
                          kuv::persistence::fold_case(display_title(document)), id);
    }
    std::ranges::sort(keys);
    Expected expected;
    for (const Key& key : keys) expected.rows.push_back(std::get<4>(key));

    for (std::size_t position = 0; position < smart_list_count; ++position) {
        const std::string_view list = smart_list_destination(position);
        expected.counts.push_back(static_cast<std::size_t>(std::ranges::count_if(
            all, [&](const auto& entry) { return in_destination(*entry.second, Destination::parse(list), all, today); })));
    }
    std::set<std::string> tags;
    for (const auto& [id, held] : all) {
        if (is_trashed(*held)) continue;
        for (std::string& tag : held->tags()) tags.insert(std::move(tag));
    }
    expected.tags.assign(tags.begin(), tags.end());
    for (const auto& [id, held] : all) {
        if (held->kind == DocumentKind::List || held->kind == DocumentKind::Group) expected.containers.emplace_back(id);
        if (held->kind == DocumentKind::Step) expected.steps[std::string(parent_id(*held))].emplace_back(id);
    }
    return expected;
}

// Titles and notes share words, so searches find some items and not others;
// some need the full case folding.
constexpr std::array<std::string_view, 8> words = {"Milk", "milky", "Garage", "ÄRGER", "straße", "plan", "  ", ""};
constexpr std::array<std::string_view, 4> tag_names = {"home", "work", "ärger", "plan"};
constexpr std::array<std::string_view, 5> dates = {"", "2025-03-09", "2025-03-10", "2025-03-11", "2025-04-01"};

class Driver {
public:
    Driver(Scene& scene, std::uint32_t seed) : m_scene(scene), m_random(seed) {}

    // One random step; answers what it did, for the failure message.
    std::string step() {
        switch (pick(18)) {
        case 0:
        case 1: return capture();
        case 2: return create_container();
        case 3:
        case 4:
        case 5: return edit_item();
        case 6: return complete();
        case 7: return trash_or_restore();
        case 8:
        case 9: return type_letter();
        case 10: return change_search();
        case 11:
        case 12: return switch_destination();
        case 13: return change_sort();
        case 14: return change_date();
        case 15: return two_edits_at_once();
        case 16: return edit_and_type();
        default: return add_step();
        }
    }

private:
    std::size_t pick(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(m_random); }
    template <class Range>
    auto one_of(const Range& range) {
        return range[pick(std::size(range))];
    }

    std::string random_text() {
        std::string text(one_of(words));
        if (pick(2) == 0) text += " " + std::string(one_of(words));
        return text;
    }

    // An id of a held document of the kind, or empty when there is none.
    std::string held_id(std::initializer_list<DocumentKind> kinds) {
        std::vector<std::string> ids;
        for (const auto& [id, held] : m_scene.documents.get_untracked()) {
            if (std::ranges::find(kinds, held->kind) != kinds.end()) ids.emplace_back(id);
        }
        return ids.empty() ? std::string() : ids[pick(ids.size())];
    }
    std::string item_id() { return held_id({DocumentKind::Task, DocumentKind::Note}); }

    std::string capture() {
        const auto kind = pick(3) == 0 ? DocumentKind::Note : DocumentKind::Task;
        const std::string title = random_text();
        m_scene.create_item(kind, title);
        return "capture \"" + title + "\"";
    }

    std::string create_container() {
        const auto kind = pick(3) == 0 ? DocumentKind::Group : DocumentKind::List;
        (void)m_scene.create(kind, random_text(), "");
        return "create a list or group";
    }

    std::string edit_item() {
        const std::string id = item_id();
        if (id.empty()) return capture();
        const auto [name, value] = random_edit();
        m_scene.edit_field(id, name, value);
        return "edit " + name + "=\"" + value + "\" of " + id;
    }

    std::pair<std::string, std::string> random_edit() {
        switch (pick(8)) {
        case 0: return {std::string(field::title), random_text()};
        case 1: return {std::string(field::body), random_text()};
        case 2: return {std::string(field::star), pick(2) == 0 ? "1" : "0"};
        case 3: return {std::string(field::due), std::string(one_of(dates))};
        case 4: return {std::string(field::day), std::string(one_of(dates))};
        case 5: return {std::string(field::parent), held_id({DocumentKind::List, DocumentKind::Group})};
        default: return {tag_field(one_of(tag_names)), pick(3) == 0 ? "0" : "1"};
        }
    }

    // Only tasks are completed.
    std::string complete() {
        const std::string id = held_id({DocumentKind::Task});
        if (id.empty()) return capture();
        toggle_done(m_scene, *m_scene.documents.get_untracked().at(id));
        return "toggle done of " + id;
    }

    std::string add_step() {
        const std::string task = held_id({DocumentKind::Task});
        if (task.empty()) return capture();
        (void)m_scene.create(DocumentKind::Step, random_text(), task);
        return "add a step to " + task;
    }

    // Items, lists and steps alike: a trashed list sends its items to the inbox.
    std::string trash_or_restore() {
        const std::string id = held_id({DocumentKind::Task, DocumentKind::Note, DocumentKind::List, DocumentKind::Step});
        if (id.empty()) return capture();
        const bool trashed = is_trashed(*m_scene.documents.get_untracked().at(id));
        m_scene.edit_field(id, field::trash, trashed ? "0" : "1");
        return std::string(trashed ? "restore " : "trash ") + id;
    }

    // Mostly a letter that narrows the search, as typing does; else the last
    // character taken away.
    std::string type_letter() {
        static constexpr std::array<std::string_view, 10> letters = {"a", "e", "i", "l", "k", "m", "g", "r", "ß", " "};
        std::string search = m_scene.search.get_untracked();
        if (pick(4) == 0 && !search.empty()) {
            while ((static_cast<unsigned char>(search.back()) & 0xC0) == 0x80) search.pop_back();
            search.pop_back();
        } else {
            search += one_of(letters);
        }
        m_scene.search.set(search);
        return "search \"" + search + "\"";
    }

    std::string change_search() {
        const std::string search = pick(3) == 0 ? std::string() : std::string(one_of(words)).substr(0, 1 + pick(4));
        m_scene.search.set(search);
        return "search \"" + search + "\"";
    }

    std::string switch_destination() {
        std::optional<std::string> next;
        switch (pick(6)) {
        case 0:
        case 1: next = std::string(smart_list_destination(pick(smart_list_count))); break;
        case 2: next = tag_field(one_of(tag_names)); break;
        case 3: next = held_id({DocumentKind::List, DocumentKind::Group}); break;
        case 4: next = pick(2) == 0 ? "organize" : "servers"; break;
        default: break;
        }
        m_scene.select_destination(Destination::of(next));
        return "destination " + next.value_or("<none>");
    }

    std::string change_sort() {
        const auto mode = static_cast<SortMode>(pick(3));
        m_scene.sort.set(mode);
        return "sort " + std::to_string(static_cast<int>(mode));
    }

    std::string change_date() {
        const std::string date(one_of(dates).empty() ? "2025-03-10" : one_of(dates));
        m_scene.today.set(date);
        return "today " + date;
    }

    // Two documents change before anything derives again.
    std::string two_edits_at_once() { return edit_item() + ", then " + edit_item(); }
    // An item changes and the search narrows before anything derives again.
    std::string edit_and_type() { return edit_item() + ", then " + type_letter(); }

    Scene& m_scene;
    std::mt19937 m_random;
};

// One fresh database per seed.
class IncrementalRowsTest : public SceneTest, public ::testing::WithParamInterface<std::uint32_t> {};

// Rows the list was handed, with the documents they held then.
struct HandedRows {
    ItemRows rows;
    std::vector<DocumentRef> held;
};

std::vector<DocumentRef> as_vector(const ItemRows& rows) { return {rows.begin(), rows.end()}; }

// The rows before, changed by the splices the scene told.
std::vector<DocumentRef> spliced(std::vector<DocumentRef> rows, const std::vector<kuv::RangeSplice>& splices,
                                 const std::vector<DocumentRef>& now) {
    for (const kuv::RangeSplice& splice : splices) {
        if (splice.position > rows.size() || splice.removed > rows.size() - splice.position ||
            splice.position + splice.added > now.size())
            return {};
        const auto at = rows.begin() + static_cast<std::ptrdiff_t>(splice.position);
        const auto kept = rows.erase(at, at + static_cast<std::ptrdiff_t>(splice.removed));
        // The added rows are read from the new rows, where the later splices leave them.
        rows.insert(kept, splice.added, DocumentRef());
    }
    if (rows.size() != now.size()) return {};
    for (std::size_t row = 0; row < rows.size(); ++row)
        if (!rows[row]) rows[row] = now[row];
    return rows;
}

TEST_P(IncrementalRowsTest, RowsCountsAndTagsEqualADerivationFromScratchAfterEveryStep) {
    // Followed as the item list and the sidebar follow them.
    auto shown = std::make_shared<Expected>();
    kuv::with_owner(owner, [&] { kuv::create_effect([scene = *scene, shown] { *shown = shown_by(scene); }); });

    constexpr std::size_t steps = 600;
    Driver driver(*scene, GetParam());
    const auto handed = [&] { return kuv::untracked([&] { return scene->visible.get(); }); };
    HandedRows last{handed(), as_vector(handed())};
    std::size_t told = 0;
    for (std::size_t step = 0; step < steps; ++step) {
        const std::string what = driver.step();
        kuv::drain_effects();
        ASSERT_EQ(scene->error.get_untracked(), "") << what;
        // Rows once handed out never change, and the same rows are the same value.
        const ItemRows now = handed();
        ASSERT_EQ(as_vector(last.rows), last.held) << "step " << step << ": " << what;
        if (as_vector(now) == last.held) {
            ASSERT_TRUE(now.is(last.rows)) << "step " << step << ": " << what;
        }
        // Splices told for this step turn the rows before into these.
        if (const auto splices = scene->visible_splices_since(last.rows); splices && !now.is(last.rows)) {
            ++told;
            ASSERT_EQ(spliced(last.held, *splices, as_vector(now)), as_vector(now)) << "step " << step << ": " << what;
        }
        last = {now, as_vector(now)};
        // Each item's position is where the rows hold it, none when they do not.
        const auto ids = kuv::untracked([&] {
            return scene->documents.with([](const SharedDocuments& documents) {
                std::vector<std::string> all;
                for (const auto& [id, document] : documents) all.emplace_back(id);
                return all;
            });
        });
        for (const std::string& id : ids) {
            const auto held = std::ranges::find(last.held, std::string_view(id),
                                                [](const DocumentRef& row) { return std::string_view(row->id); });
            const auto expected_position =
                held == last.held.end() ? std::nullopt : std::optional<std::size_t>(held - last.held.begin());
            ASSERT_EQ(kuv::untracked([&] { return scene->visible_position(id); }), expected_position)
                << "step " << step << ": " << what << ", item " << id;
        }
        const Expected expected = derive_from_scratch(*scene);
        ASSERT_EQ(shown->rows, expected.rows) << "step " << step << ": " << what;
        ASSERT_EQ(shown->counts, expected.counts) << "step " << step << ": " << what;
        ASSERT_EQ(shown->tags, expected.tags) << "step " << step << ": " << what;
        ASSERT_EQ(shown->containers, expected.containers) << "step " << step << ": " << what;
        ASSERT_EQ(shown->steps, expected.steps) << "step " << step << ": " << what;
    }
    // Captures, edits and narrowing letters are told as splices.
    EXPECT_GT(told, steps / 10);
}

INSTANTIATE_TEST_SUITE_P(Seeds, IncrementalRowsTest, ::testing::Values(1U, 7U, 2025U, 90210U));

class SharedRowsTest : public SceneTest {};

// A capture or an edit of one row makes new rows that share every chunk of
// rows it leaves alone (the very same handles, not copies), and the rows
// handed out before keep what they held.
TEST_F(SharedRowsTest, AChangeOfOneRowCopiesNoHandleOutsideItsChunk) {
    const std::size_t count = 3 * ItemRows::chunk_size;
    for (std::size_t item = 0; item < count; ++item) {
        char title[32];
        std::snprintf(title, sizeof title, "Task %04zu", item);
        ASSERT_NE(create_in("inbox", DocumentKind::Task, title), "");
    }
    const auto rows = [&] { return kuv::untracked([&] { return scene->visible.get(); }); };
    ASSERT_EQ(rows().size(), count);
    const std::string last_id = rows()[count - 1]->id;
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const std::vector<Change> changes{
        {"a capture at the top", [&] { scene->create_item(DocumentKind::Task, "Aardvark"); }},
        {"an edit of the first row", [&] { scene->edit_field(rows()[0]->id, "title", "Abacus"); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const ItemRows before = rows();
        const std::vector<DocumentRef> held(before.begin(), before.end());
        change.make();
        kuv::drain_effects();
        const ItemRows after = rows();
        ASSERT_FALSE(after.is(before));
        EXPECT_EQ(after[after.size() - 1]->id, last_id);
        EXPECT_EQ(&after[after.size() - 1], &before[before.size() - 1]) << "the last chunk is shared, not copied";
        EXPECT_NE(&after[0], &before[0]) << "the first chunk is copied";
        EXPECT_EQ(std::vector<DocumentRef>(before.begin(), before.end()), held);
    }
}

// The rows hold the documents they were made from; the versions that edits
// replace are let go once enough have gathered, not kept without end.
TEST_F(SharedRowsTest, TheVersionsEditsReplaceAreLetGoAfterABoundedNumberOfEdits) {
    const std::string edited = create_in("inbox", DocumentKind::Task, "Edited");
    ASSERT_NE(create_in("inbox", DocumentKind::Task, "Other"), "");
    // Followed as the item list follows them, so each edit is applied to the last rows.
    kuv::with_owner(owner, [&] { kuv::create_effect([view = *scene] { (void)view.visible.get().size(); }); });
    // Made from scratch, so the rows hold this version.
    scene->search.set("e");
    scene->search.set("");
    kuv::drain_effects();
    const std::weak_ptr<const Document> first = kuv::untracked([&] { return scene->documents.get().at(edited); });
    for (std::size_t edit = 0; edit <= detail::most_changed_in_hold; ++edit) {
        ASSERT_FALSE(first.expired()) << "still held by the rows at edit " << edit;
        scene->edit_field(edited, "title", "Edited " + std::to_string(edit));
        kuv::drain_effects();
    }
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(visible_ids().size(), 2U);
}

} // namespace
} // namespace ostrel
