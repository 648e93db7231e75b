// The hottest paths of every screen: reads, writes that re-run effects, and
// the building and tearing down of owner trees. Each benchmark reports
// "per_op": the time per read, per propagated edge, or per owner.
#include <kuv/reactive/reactive.hpp>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Reports the time per unit of work, `units` units per iteration.
void report_per_unit(benchmark::State& state, double units) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * units));
    // Shown in seconds with an SI prefix: "25.3n" is 25.3 ns.
    state.counters["per_op"] =
        benchmark::Counter(units, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Everything a benchmark makes lives under one owner, disposed at the end.
class Scope {
public:
    Scope() : m_owner(kuv::create_owner()) { m_saved = kuv::set_current_owner(m_owner); }
    ~Scope() {
        kuv::set_current_owner(m_saved);
        kuv::dispose_owner(m_owner);
    }

private:
    kuv::Owner m_owner;
    kuv::Owner m_saved;
};

void BM_SignalRead(benchmark::State& state) {
    Scope scope;
    kuv::Signal<int> signal{1};
    for (auto _ : state) benchmark::DoNotOptimize(signal.get());
    report_per_unit(state, 1);
}
BENCHMARK(BM_SignalRead);

void BM_SignalWriteWithOneEffect(benchmark::State& state) {
    Scope scope;
    kuv::Signal<int> signal{0};
    int sum = 0;
    kuv::create_effect([&] { sum += signal.get(); });
    int value = 0;
    for (auto _ : state) {
        signal.set(++value);
        kuv::drain_effects();
    }
    benchmark::DoNotOptimize(sum);
    report_per_unit(state, 1);
}
BENCHMARK(BM_SignalWriteWithOneEffect);

constexpr int wide = 1000;

void BM_FanOut(benchmark::State& state) {
    Scope scope;
    kuv::Signal<int> signal{0};
    int sum = 0;
    for (int i = 0; i < wide; ++i) kuv::create_effect([&] { sum += signal.get(); });
    int value = 0;
    for (auto _ : state) {
        signal.set(++value);
        kuv::drain_effects();
    }
    benchmark::DoNotOptimize(sum);
    report_per_unit(state, wide);
}
BENCHMARK(BM_FanOut);

void BM_FanIn(benchmark::State& state) {
    Scope scope;
    std::vector<kuv::Signal<int>> signals;
    for (int i = 0; i < wide; ++i) signals.emplace_back(i);
    int sum = 0;
    kuv::create_effect([&] {
        for (const auto& signal : signals) sum += signal.get();
    });
    int value = 0;
    for (auto _ : state) {
        ++value;
        kuv::batch([&] {
            for (const auto& signal : signals) signal.set(value);
        });
    }
    benchmark::DoNotOptimize(sum);
    report_per_unit(state, wide);
}
BENCHMARK(BM_FanIn);

// Effect k reads level k and writes level k + 1: one write walks the chain in
// one drain round, one effect pass per level.
void BM_PropagationChain(benchmark::State& state) {
    Scope scope;
    std::vector<kuv::Signal<int>> levels;
    for (int i = 0; i <= wide; ++i) levels.emplace_back(0);
    for (int i = 0; i < wide; ++i) {
        kuv::create_effect([&, i] {
            const int value = levels[static_cast<std::size_t>(i)].get();
            levels[static_cast<std::size_t>(i) + 1].set(value);
        });
    }
    int value = 0;
    for (auto _ : state) {
        levels.front().set(++value);
        kuv::drain_effects();
    }
    if (levels.back().get_untracked() != value) state.SkipWithError("the chain did not reach its end");
    report_per_unit(state, wide);
}
BENCHMARK(BM_PropagationChain);

// 100,000 owners, ten children each, every owner holding one signal and one
// cleanup, created and then disposed from the top.
constexpr int tree_size = 100'000;

void build_and_dispose_tree(std::vector<kuv::Owner>& tree, int& cleaned) {
    constexpr std::size_t children_per_owner = 10;
    tree.clear();
    for (std::size_t i = 0; i < tree_size; ++i) {
        const kuv::Owner owner =
            i == 0 ? kuv::create_owner() : kuv::create_child_owner(tree[(i - 1) / children_per_owner]);
        kuv::with_owner(owner, [] { kuv::Signal<int> held{0}; });
        kuv::on_cleanup(owner, [&cleaned] { ++cleaned; });
        tree.push_back(owner);
    }
    kuv::dispose_owner(tree.front());
}

void BM_OwnerTree(benchmark::State& state) {
    std::vector<kuv::Owner> tree;
    tree.reserve(tree_size);
    int cleaned = 0;
    // Untimed: lets the arenas reach their size once, as in a running program.
    build_and_dispose_tree(tree, cleaned);
    for (auto _ : state) build_and_dispose_tree(tree, cleaned);
    benchmark::DoNotOptimize(cleaned);
    report_per_unit(state, tree_size);
}
BENCHMARK(BM_OwnerTree)->Unit(benchmark::kMillisecond);

} // namespace
