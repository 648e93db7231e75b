// A List of 10,000 and of 100,000 rows on the headless tree: the time from writing the
// source to the native list having its splices (or its reload), per change:
// eight random edits, and one more search letter that drops half the rows.
// Compare with the row-diff floor of bench_rows, which derives and diffs the
// same kind of change without reading a source or hashing keys.
#include <kuv/core/tree_access.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/list.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/tree/install.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

using kuv::testing::HeadlessTree;

struct Item {
    std::string id;
    std::string title;
};

std::vector<Item> initial_items(std::size_t count) {
    std::vector<Item> items;
    for (std::size_t i = 0; i < count; ++i) items.push_back({"item-" + std::to_string(i), "Task " + std::to_string(i)});
    return items;
}

// Eight inserts, deletes and moves at random places.
std::vector<Item> edited(std::vector<Item> items, std::mt19937_64& random) {
    auto at = [&](std::size_t size) { return std::uniform_int_distribution<std::size_t>(0, size - 1)(random); };
    for (int i = 0; i < 8; ++i) {
        switch (i % 3) {
        case 0: items.insert(items.begin() + static_cast<std::ptrdiff_t>(at(items.size())), {"new-" + std::to_string(i), "New"}); break;
        case 1: items.erase(items.begin() + static_cast<std::ptrdiff_t>(at(items.size()))); break;
        default: {
            const std::size_t from = at(items.size());
            Item moved = items[from];
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(from));
            items.insert(items.begin() + static_cast<std::ptrdiff_t>(at(items.size())), std::move(moved));
        }
        }
    }
    return items;
}

// One more typed letter: roughly every other row no longer matches.
std::vector<Item> filtered(std::vector<Item> items, std::mt19937_64& random) {
    std::vector<Item> kept;
    for (Item& item : items)
        if (random() & 1) kept.push_back(std::move(item));
    return kept;
}

void source_change(benchmark::State& state, std::vector<Item> (*change)(std::vector<Item>, std::mt19937_64&)) {
    auto record = std::make_shared<HeadlessTree::Record>();
    record->log_operations = false;
    auto tree = std::make_unique<HeadlessTree>(record);
    HeadlessTree* headless = tree.get();
    kuv::install_tree(std::move(tree));
    const kuv::NodeId root = kuv::with_tree([](kuv::Tree& t) { return static_cast<HeadlessTree&>(t).add_root_window(); });

    std::mt19937_64 random(42);
    const std::vector<Item> before = initial_items(static_cast<std::size_t>(state.range(0)));
    const std::vector<Item> after = change(before, random);
    const kuv::Owner owner = kuv::create_owner();
    auto items = kuv::create_signal(owner, before);
    const kuv::NodeId list = kuv::with_owner(owner, [&] {
        using Rows = kuv::List<Item, std::string>;
        return kuv::mount_piece(Rows(kuv::ListSource<Item, std::string>([items] { return items.get(); },
                                                                        [](const Item& item) { return item.id; }),
                                     [](kuv::RowSignals<Item, std::string> row) {
                                         return kuv::erase(kuv::label(kuv::project(row.item, [](const Item& item) { return item.title; })));
                                     }),
                                root);
    });
    kuv::drain_effects();

    for (auto _ : state) {
        items.set(after);
        kuv::drain_effects();
        state.PauseTiming();
        items.set(before);
        kuv::drain_effects();
        state.ResumeTiming();
    }
    const auto* sim = headless->list_sim(list);
    state.counters["reloads"] = static_cast<double>(sim->reloads);
    state.counters["splice_batches"] = static_cast<double>(sim->splices.size());
    kuv::dispose_owner(owner);
    kuv::install_tree(nullptr);
}

void BM_ListEdits(benchmark::State& state) { source_change(state, edited); }
BENCHMARK(BM_ListEdits)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_ListSearchLetter(benchmark::State& state) { source_change(state, filtered); }
BENCHMARK(BM_ListSearchLetter)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
