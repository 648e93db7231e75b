// Re-deriving a list's display and the splices to the new rows, as every key
// typed into a search field does, against sorting as many 64-bit keys.
#include <kuv/list/list_ops.hpp>
#include <kuv/list/row_diff.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

struct Rows {
    std::vector<std::uint64_t> keys;
    std::vector<std::uint64_t> sections;
    kuv::RowSet set() const { return {keys, std::span<const std::uint64_t>(sections)}; }
};

Rows initial_rows(std::size_t n, std::mt19937_64& random) {
    Rows rows;
    for (std::size_t i = 0; i < n; ++i) {
        rows.keys.push_back(random());
        rows.sections.push_back(i / 50);
    }
    return rows;
}

// A few random inserts, deletes and moves.
Rows edited(Rows rows, std::mt19937_64& random) {
    auto at = [&](std::size_t size) { return std::uniform_int_distribution<std::size_t>(0, size - 1)(random); };
    for (int i = 0; i < 8; ++i) {
        const std::size_t gone = at(rows.keys.size());
        rows.keys.erase(rows.keys.begin() + static_cast<std::ptrdiff_t>(gone));
        rows.sections.erase(rows.sections.begin() + static_cast<std::ptrdiff_t>(gone));
        const std::size_t from = at(rows.keys.size());
        const std::size_t to = at(rows.keys.size());
        std::swap(rows.keys[from], rows.keys[to]);
        const std::size_t added = at(rows.keys.size());
        rows.keys.insert(rows.keys.begin() + static_cast<std::ptrdiff_t>(added), random());
        rows.sections.insert(rows.sections.begin() + static_cast<std::ptrdiff_t>(added), rows.sections[added]);
    }
    return rows;
}

// One more typed letter: roughly every other row no longer matches.
Rows filtered(const Rows& rows, std::mt19937_64& random) {
    Rows kept;
    for (std::size_t i = 0; i < rows.keys.size(); ++i) {
        if (random() & 1) continue;
        kept.keys.push_back(rows.keys[i]);
        kept.sections.push_back(rows.sections[i]);
    }
    return kept;
}

void derive(benchmark::State& state, Rows (*change)(const Rows&, std::mt19937_64&)) {
    std::mt19937_64 random(42);
    const Rows before = initial_rows(static_cast<std::size_t>(state.range(0)), random);
    const Rows after = change(before, random);
    const kuv::DecorationFlags flags{false, true, true, true, false};
    for (auto _ : state) {
        const auto old_ids = kuv::display_identities(before.set(), flags);
        const auto new_ids = kuv::display_identities(after.set(), flags);
        benchmark::DoNotOptimize(kuv::diff_rows(old_ids, new_ids));
    }
}

void BM_DeriveWithEdits(benchmark::State& state) {
    derive(state, [](const Rows& rows, std::mt19937_64& random) { return edited(rows, random); });
}
BENCHMARK(BM_DeriveWithEdits)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_DeriveSearchFilter(benchmark::State& state) { derive(state, filtered); }
BENCHMARK(BM_DeriveSearchFilter)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_SortFloor(benchmark::State& state) {
    std::mt19937_64 random(42);
    std::vector<std::uint64_t> keys(static_cast<std::size_t>(state.range(0)));
    for (auto& key : keys) key = random();
    for (auto _ : state) {
        auto sorted = keys;
        std::ranges::sort(sorted);
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_SortFloor)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
