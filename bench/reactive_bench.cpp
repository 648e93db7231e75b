// The hottest paths of every screen, in the shapes signal libraries are
// usually compared on: reads, writes that re-run effects, wide and long
// propagation, and the building and tearing down of owner trees. Each
// benchmark checks what its effects saw after the run, so nothing can be
// optimised away, and reports "per_op": the time per read, per effect, per
// signal, per derived link or per effect created and disposed.
#include <kuv/reactive/reactive.hpp>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Reports the time per unit of work, `units` units per iteration.
void report_per_unit(benchmark::State& state, double units) {
    state.SetItemsProcessed(static_cast<std::int64_t>(static_cast<double>(state.iterations()) * units));
    // Shown in seconds with an SI prefix: "25.3n" is 25.3 ns.
    state.counters["per_op"] =
        benchmark::Counter(units, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void expect(benchmark::State& state, bool held, const char* what) {
    if (!held) state.SkipWithError(what);
}

// Everything a benchmark makes lives under one owner, disposed at the end.
class Scope {
public:
    Scope() : m_owner(kuv::create_owner()) { m_saved = kuv::set_current_owner(m_owner); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope() {
        kuv::set_current_owner(m_saved);
        kuv::dispose_owner(m_owner);
    }

private:
    kuv::Owner m_owner;
    kuv::Owner m_saved;
};

// read: one signal read outside any observer.
void BM_Read(benchmark::State& state) {
    Scope scope;
    kuv::Signal<int> signal{1};
    std::int64_t sum = 0;
    for (auto _ : state) {
        const int value = signal.get();
        benchmark::DoNotOptimize(value);
        sum += value;
    }
    expect(state, sum == static_cast<std::int64_t>(state.iterations()), "a read answered another value");
    report_per_unit(state, 1);
}
BENCHMARK(BM_Read);

// read1000: 1,000 reads of one signal inside one effect run, the run started
// by one write; per read. After the first read of the run the signal is a
// known source, which is what most reads in a view's effects are.
constexpr int reads_per_run = 1000;

void BM_Read1000InEffect(benchmark::State& state) {
    Scope scope;
    kuv::Signal<int> signal{0};
    std::int64_t last_sum = -1;
    kuv::create_effect([&] {
        std::int64_t sum = 0;
        for (int i = 0; i < reads_per_run; ++i) {
            const int value = signal.get();
            benchmark::DoNotOptimize(value);
            sum += value;
        }
        last_sum = sum;
    });
    int value = 0;
    for (auto _ : state) {
        signal.set(++value);
        kuv::drain_effects();
    }
    expect(state, last_sum == std::int64_t{reads_per_run} * value, "a read in the run answered another value");
    report_per_unit(state, reads_per_run);
}
BENCHMARK(BM_Read1000InEffect);

// write1: one write, one dependent effect re-run by the drain.
void BM_Write1(benchmark::State& state) {
    Scope scope;
    kuv::Signal<int> signal{0};
    int seen = -1;
    kuv::create_effect([&] { seen = signal.get(); });
    int value = 0;
    for (auto _ : state) {
        signal.set(++value);
        kuv::drain_effects();
    }
    expect(state, seen == value, "the effect missed the last write");
    report_per_unit(state, 1);
}
BENCHMARK(BM_Write1);

constexpr int wide = 1000;

// fanout1000: one write re-runs 1,000 effects; per effect.
void BM_Fanout1000(benchmark::State& state) {
    Scope scope;
    kuv::Signal<int> signal{0};
    std::int64_t sum = 0;
    for (int i = 0; i < wide; ++i) kuv::create_effect([&] { sum += signal.get(); });
    int value = 0;
    std::int64_t expected = 0;
    for (auto _ : state) {
        signal.set(++value);
        kuv::drain_effects();
        expected += std::int64_t{wide} * value;
    }
    expect(state, sum == expected, "an effect missed a write");
    report_per_unit(state, wide);
}
BENCHMARK(BM_Fanout1000);

// fanin1000: 1,000 signals written in one batch, one effect reads them all;
// per signal.
void BM_Fanin1000(benchmark::State& state) {
    Scope scope;
    std::vector<kuv::Signal<int>> signals;
    for (int i = 0; i < wide; ++i) signals.emplace_back(0);
    std::int64_t last_sum = 0;
    kuv::create_effect([&] {
        std::int64_t sum = 0;
        for (const auto& signal : signals) sum += signal.get();
        last_sum = sum;
    });
    int value = 0;
    for (auto _ : state) {
        ++value;
        kuv::batch([&] {
            for (const auto& signal : signals) signal.set(value);
        });
    }
    expect(state, last_sum == std::int64_t{wide} * value, "the effect missed a batch");
    report_per_unit(state, wide);
}
BENCHMARK(BM_Fanin1000);

// chain1000: a chain of 1,000 derived values over one signal, an effect at
// the end; one write walks the whole chain. Per link.
void BM_Chain1000(benchmark::State& state) {
    Scope scope;
    kuv::Signal<int> head{0};
    std::vector<std::unique_ptr<kuv::Memo<int>>> links;
    links.push_back(std::make_unique<kuv::Memo<int>>([head] { return head.get() + 1; }));
    for (int i = 1; i < wide; ++i) {
        const kuv::Memo<int>& previous = *links.back();
        links.push_back(std::make_unique<kuv::Memo<int>>([&previous] { return previous.get() + 1; }));
    }
    int seen = 0;
    kuv::create_effect([&] { seen = links.back()->get(); });
    int value = 0;
    for (auto _ : state) {
        head.set(++value);
        kuv::drain_effects();
    }
    expect(state, seen == value + wide, "the chain did not reach its end");
    report_per_unit(state, wide);
}
BENCHMARK(BM_Chain1000);

// 100,000 effects, each under an owner of its own in a tree of ten children
// per owner, each reading a signal of its owner and holding a cleanup;
// created, then disposed from the top. Per effect.
constexpr int tree_size = 100'000;

void build_and_dispose_tree(std::vector<kuv::Owner>& tree, int& ran, int& cleaned) {
    constexpr std::size_t children_per_owner = 10;
    tree.clear();
    for (std::size_t i = 0; i < tree_size; ++i) {
        const kuv::Owner owner =
            i == 0 ? kuv::create_owner() : kuv::create_child_owner(tree[(i - 1) / children_per_owner]);
        kuv::with_owner(owner, [&ran] {
            kuv::Signal<int> held{1};
            kuv::create_effect([held, &ran] { ran += held.get(); });
        });
        kuv::on_cleanup(owner, [&cleaned] { ++cleaned; });
        tree.push_back(owner);
    }
    kuv::dispose_owner(tree.front());
}

void BM_Effects100k(benchmark::State& state) {
    std::vector<kuv::Owner> tree;
    tree.reserve(tree_size);
    int ran = 0;
    int cleaned = 0;
    // Untimed: lets the arenas reach their size once, as in a running program.
    build_and_dispose_tree(tree, ran, cleaned);
    for (auto _ : state) build_and_dispose_tree(tree, ran, cleaned);
    const auto rounds = static_cast<int>(state.iterations()) + 1;
    expect(state, ran == rounds * tree_size && cleaned == rounds * tree_size, "an effect or a cleanup did not run");
    report_per_unit(state, tree_size);
}
BENCHMARK(BM_Effects100k)->Unit(benchmark::kMillisecond);

} // namespace
