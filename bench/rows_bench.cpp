// Re-deriving a list's display and the splices to the new rows, as every
// edit and every key typed into a search field does, against sorting as many
// 64-bit keys in the same run. Each case reports "derive_us", "sort_us" and
// their ratio "derive_per_sort", and checks the diff's answer.
#include <kuv/list/list_ops.hpp>
#include <kuv/list/row_diff.hpp>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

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

// Eight edits, each a delete, a swap of two rows and an insert.
Rows edited(const Rows& original, std::mt19937_64& random) {
    Rows rows = original;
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

// Keeps each row with probability 1 - 1/`drop_one_in`.
Rows filtered(const Rows& rows, std::mt19937_64& random, std::uint64_t drop_one_in) {
    Rows kept;
    for (std::size_t i = 0; i < rows.keys.size(); ++i) {
        if (random() % drop_one_in == 0) continue;
        kept.keys.push_back(rows.keys[i]);
        kept.sections.push_back(rows.sections[i]);
    }
    return kept;
}

enum class Expect { Splices, Reload };

void derive_against_sort(benchmark::State& state, Rows (*change)(const Rows&, std::mt19937_64&), Expect expect) {
    // A running program's heap seldom shrinks: the blocks freed at its top are
    // taken again by the next derive. Without this, every iteration would time
    // glibc handing them back to the kernel and faulting them in again.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    std::mt19937_64 random(42);
    const Rows before = initial_rows(static_cast<std::size_t>(state.range(0)), random);
    const Rows after = change(before, random);
    const kuv::DecorationFlags flags{false, true, true, false};
    std::vector<std::uint64_t> keys(after.keys.size());
    for (auto& key : keys) key = random();

    Clock::duration derive_time{}, sort_time{};
    bool answered_as_expected = true;
    for (auto _ : state) {
        auto started = Clock::now();
        const auto old_ids = kuv::display_identities(before.set(), flags);
        const auto new_ids = kuv::display_identities(after.set(), flags);
        const auto diff = kuv::diff_rows(old_ids, new_ids);
        const Clock::duration derived = Clock::now() - started;
        derive_time += derived;
        state.SetIterationTime(std::chrono::duration<double>(derived).count());
        answered_as_expected = answered_as_expected && diff.has_value() == (expect == Expect::Splices);
        benchmark::DoNotOptimize(diff);

        started = Clock::now();
        auto sorted = keys;
        std::ranges::sort(sorted);
        benchmark::DoNotOptimize(sorted.data());
        sort_time += Clock::now() - started;
    }
    if (!answered_as_expected) state.SkipWithError("the diff did not answer as the case expects");
    using Us = std::chrono::duration<double, std::micro>;
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["derive_us"] = Us(derive_time).count() / iterations;
    state.counters["sort_us"] = Us(sort_time).count() / iterations;
    state.counters["derive_per_sort"] = Us(derive_time).count() / Us(sort_time).count();
}

void BM_DeriveWithEdits(benchmark::State& state) { derive_against_sort(state, edited, Expect::Splices); }
BENCHMARK(BM_DeriveWithEdits)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A typed letter that leaves most rows: about one in forty goes, within the
// splice limit up to 10,000 rows; of 100,000 the 2,500 gone are past it.
void BM_DeriveSearchNarrowing(benchmark::State& state) {
    const bool within_limit = static_cast<std::size_t>(state.range(0)) / 40 <= kuv::max_splices;
    derive_against_sort(state, [](const Rows& rows, std::mt19937_64& random) { return filtered(rows, random, 40); },
                        within_limit ? Expect::Splices : Expect::Reload);
}
BENCHMARK(BM_DeriveSearchNarrowing)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A typed letter that drops every other row of 10,000 or 100,000: far past
// the splice limit, so the answer is a reload, found early; this times mostly
// the display lists. (Of 1,000 rows, half fit within the limit.)
void BM_DeriveSearchReload(benchmark::State& state) {
    derive_against_sort(state, [](const Rows& rows, std::mt19937_64& random) { return filtered(rows, random, 2); },
                        Expect::Reload);
}
BENCHMARK(BM_DeriveSearchReload)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
