// Widget stores as a renderer uses them: entries beside widgets, released
// through the thread's hook list when a widget is torn down.
#include <kuv/spec/widget_store.hpp>

#include <kuv/base/log.hpp>
#include <kuv/base/panic.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using kuv::WidgetStore;
namespace spec_hooks = kuv::spec_hooks;

// Stand-ins for native widgets: only their addresses matter.
struct Widgets {
    // The members give each widget its own address; the ints are never read, and the tests use the
    // addresses as keys.
    int save = 0;
    int cancel = 0;
    // Its address is never inserted into a store, so teardown and lookups for it must find
    // nothing.
    int never_stored = 0;
};

// marks has no release handler and leaves no trace in `released`, so only the contains check shows
// that it was emptied as well. The two other handlers prefix their text, which makes the calling
// order visible: "style suggested" comes before "size 24".
TEST(WidgetStore, TearingAWidgetDownEmptiesEveryStoreInTheOrderTheyWereMade) {
    Widgets widgets;
    std::vector<std::string> released;
    // The handler writes to `released` by reference, so no entry with a handler may remain once
    // this test returns.
    WidgetStore<std::string> styles([&](std::string style) { released.push_back("style " + style); });
    WidgetStore<int> marks;
    WidgetStore<int> sizes([&](int size) { released.push_back("size " + std::to_string(size)); });
    styles.insert(&widgets.save, "suggested");
    marks.insert(&widgets.save, 1);
    sizes.insert(&widgets.save, 24);
    styles.insert(&widgets.cancel, "flat");

    // Running the hooks for a widget without entries calls no handler, even though the stores hold
    // entries for other widgets.
    spec_hooks::run_all(&widgets.never_stored);
    EXPECT_TRUE(released.empty());

    spec_hooks::run_all(&widgets.save);
    EXPECT_EQ(released, (std::vector<std::string>{"style suggested", "size 24"}));
    EXPECT_FALSE(styles.contains(&widgets.save));
    EXPECT_FALSE(marks.contains(&widgets.save));
    EXPECT_FALSE(sizes.contains(&widgets.save));
    EXPECT_EQ(styles.get(&widgets.cancel), "flat");

    // A widget made later at the same address starts without entries.
    EXPECT_EQ(marks.get(&widgets.save), std::nullopt);
    // insert returns the value it replaces. An empty answer shows that the earlier 1 is really
    // gone and not merely hidden.
    EXPECT_EQ(marks.insert(&widgets.save, 2), std::nullopt);
    // Stores outlive the test; their handlers must find nothing left.
    styles.take(&widgets.cancel);
}

// A value that leaves the store goes either to the caller or to the handler, not to both. insert
// and take hand the old value to the caller in either case; remove gives it to the handler if
// there is one, and otherwise returns it.
TEST(WidgetStore, OnlyRemoveHandsTheValueToTheReleaseHandler) {
    struct Case {
        const char* step;
        bool with_handler;
        // What the step returns; the next field lists what the handler has received by then.
        std::optional<int> to_caller;
        std::vector<int> to_handler;
    };
    const std::vector<Case> cases{
        {"insert over", true, 1, {}},  {"take", true, 1, {}},     {"remove", true, std::nullopt, {1}},
        {"insert over", false, 1, {}}, {"take", false, 1, {}},    {"remove", false, 1, {}},
    };
    for (const Case& step : cases) {
        SCOPED_TRACE(std::string(step.step) + (step.with_handler ? " with handler" : " without handler"));
        int widget = 0;
        std::vector<int> handled;
        // A null handler makes a store without one, for the second half of the table.
        WidgetStore<int> store(step.with_handler ? WidgetStore<int>::ReleaseHandler([&](int value) { handled.push_back(value); })
                                                 : nullptr);
        store.insert(&widget, 1);
        const std::string name = step.step;
        // Inserting 2 over the 1 answers with the replaced 1, which does not count as a release.
        const std::optional<int> answer =
            name == "take" ? store.take(&widget) : name == "remove" ? store.remove(&widget) : store.insert(&widget, 2);
        EXPECT_EQ(answer, step.to_caller);
        EXPECT_EQ(handled, step.to_handler);
        EXPECT_EQ(store.contains(&widget), name == "insert over");
        // An absent entry: nothing happens.
        store.take(&widget);
        // After "insert over" the entry still held 2. The take above cleared it without calling
        // the handler, so this remove finds nothing and `handled` keeps its earlier contents.
        EXPECT_EQ(store.remove(&widget), std::nullopt);
        EXPECT_EQ(handled, step.to_handler);
    }
}

// A copy is a second handle on the same entries, while get returns copies of the values or of what
// its callback picks out of them.
TEST(WidgetStore, CopiesShareTheEntriesAndReadsHandOutCopies) {
    Widgets widgets;
    struct Record {
        std::string title;
        std::shared_ptr<int> shared;
    };
    WidgetStore<Record> records;
    // Copied while the store is still empty, so whatever it finds below was inserted through the
    // other handle.
    const WidgetStore<Record> copy = records;
    records.insert(&widgets.save, {"Save", std::make_shared<int>(5)});
    records.insert(&widgets.cancel, {"Cancel", nullptr});

    EXPECT_EQ(copy.get(&widgets.save, [](const Record& record) { return record.title; }), "Save");
    const auto shared = copy.get(&widgets.save, [](const Record& record) { return record.shared; });
    ASSERT_TRUE(shared.has_value());
    // One owner is the record in the store, the other is the pointer copied into `shared`. A
    // higher count would mean that another copy of the record was still alive.
    EXPECT_EQ(shared->use_count(), 2);

    // With a callback that returns nothing, with_mut answers whether the widget had an entry. With
    // one that returns a value, as below, it answers that value, or nullopt without an entry;
    // "Cancel" gives 6.
    EXPECT_EQ(records.with_mut(&widgets.save, [](Record& record) { record.title += "!"; }), true);
    EXPECT_EQ(records.with_mut(&widgets.never_stored, [](Record& record) { record.title += "!"; }), false);
    EXPECT_EQ(records.with_mut(&widgets.cancel, [](Record& record) { return record.title.size(); }), 6u);
    EXPECT_EQ(records.with_mut(&widgets.never_stored, [](Record& record) { return record.title.size(); }),
              std::nullopt);
    EXPECT_EQ(copy.get(&widgets.save)->title, "Save!");

    std::vector<std::string> visited;
    copy.for_each([&](void* widget, const Record& record) {
        visited.push_back(record.title);
        EXPECT_TRUE(widget == &widgets.save || widget == &widgets.cancel);
    });
    // Sorting keeps the check independent of the order in which for_each visits the entries.
    std::sort(visited.begin(), visited.end());
    EXPECT_EQ(visited, (std::vector<std::string>{"Cancel", "Save!"}));
}

// This works only if the store is no longer borrowed when it calls the handler; otherwise the
// insert inside it would panic.
TEST(WidgetStore, AReleaseHandlerMayUseItsOwnStoreAgain) {
    Widgets widgets;
    std::shared_ptr<WidgetStore<int>> store;
    // The lambda captures the variable by reference, because the pointer is still empty while the
    // store is being built. The handler first runs after the assignment.
    store = std::make_shared<WidgetStore<int>>([&](int value) { store->insert(&widgets.cancel, value + 1); });
    store->insert(&widgets.save, 1);
    // Releasing the 1 makes the handler insert 2 for the other widget.
    spec_hooks::run_all(&widgets.save);
    EXPECT_FALSE(store->contains(&widgets.save));
    EXPECT_EQ(store->get(&widgets.cancel), 2);
    store->release(&widgets.cancel);  // the handler refills it for the same widget
    EXPECT_EQ(store->get(&widgets.cancel), 3);
    // take bypasses the handler, so the entry really goes. Another release would put a 4 in its
    // place and leave a handler that refers to locals of this test.
    store->take(&widgets.cancel);
}

// Access follows borrow rules: with_mut holds the store exclusively while its callback runs, and
// for_each holds it shared. Changing the store needs it exclusively, reading it needs it shared,
// and a conflict panics instead of waiting.
TEST(WidgetStore, ReachingAStoreInsideItsOwnChangeIsAProgrammingError) {
    Widgets widgets;
    WidgetStore<int> store;
    store.insert(&widgets.save, 1);
    // Returns the panic's text, or "no panic", so that a missing panic shows up as a readable
    // mismatch.
    const auto panic_of = [](const auto& access) {
        try {
            access();
        } catch (const kuv::Panic& panic) {
            return std::string(panic.what());
        }
        return std::string("no panic");
    };
    EXPECT_EQ(panic_of([&] { store.with_mut(&widgets.save, [&](int&) { store.insert(&widgets.cancel, 2); }); }),
              "already borrowed");
    EXPECT_EQ(panic_of([&] { store.for_each([&](void*, const int&) { store.take(&widgets.save); }); }),
              "already borrowed");
    // contains only reads, so the message names the exclusive borrow that stands in its way.
    EXPECT_EQ(panic_of([&] { store.with_mut(&widgets.save, [&](int&) { return store.contains(&widgets.save); }); }),
              "already mutably borrowed");
    // A release that meets the store in use is reported, and the entry
    // stays for its owner to finish with.
    kuv::log::Capture capture;
    // Unlike the calls above, run_all does not let the panic through, so with_mut returns normally
    // and the message is found in the log.
    store.with_mut(&widgets.save, [&](int&) { spec_hooks::run_all(&widgets.save); });
    EXPECT_EQ(capture.messages("kuv_process::ffi_guard"),
              std::vector<std::string>{"panic contained at an FFI boundary: already borrowed"});
    // The store is usable again after each of them.
    EXPECT_EQ(store.get(&widgets.save), 1);
    EXPECT_FALSE(store.contains(&widgets.cancel));
}

TEST(WidgetStore, AFailingReleaseHandlerIsContainedAndTheStoresAfterItStillForget) {
    Widgets widgets;
    kuv::log::Capture capture;
    // Made before `later`, so its handler throws before the other store has had its turn.
    WidgetStore<int> failing([](int) { throw std::runtime_error("release failed"); });
    WidgetStore<int> later;
    failing.insert(&widgets.save, 1);
    later.insert(&widgets.save, 2);
    spec_hooks::run_all(&widgets.save);
    // The entry is gone although the handler threw: a failed release is not kept for another
    // attempt.
    EXPECT_FALSE(failing.contains(&widgets.save));
    EXPECT_FALSE(later.contains(&widgets.save));
    EXPECT_EQ(capture.messages("kuv_process::ffi_guard"),
              std::vector<std::string>{"panic contained at an FFI boundary: release failed"});
}

// The watch below captures nothing, so the list it fills lives at namespace scope and has to be
// cleared before use.
std::vector<const void*> watched;

TEST(WidgetStore, TheEntryWatchLearnsOfEachWidgetThatGainsAnEntry) {
    Widgets widgets;
    watched.clear();
    spec_hooks::set_entry_watch([](const void* widget) { watched.push_back(widget); });
    WidgetStore<int> marks;
    WidgetStore<int> sizes;
    marks.insert(&widgets.save, 1);
    marks.insert(&widgets.save, 2);  // a replacement is no new entry
    sizes.insert(&widgets.save, 3);
    marks.insert(&widgets.cancel, 4);
    // Removes the watch before the check, so that insertions in other tests are not recorded.
    spec_hooks::set_entry_watch(nullptr);
    // The first widget appears twice because it gained an entry in each of the two stores.
    EXPECT_EQ(watched, (std::vector<const void*>{&widgets.save, &widgets.save, &widgets.cancel}));
}

} // namespace
