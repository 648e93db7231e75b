// Costs on the path of every interface interaction: one guarded tree access
// with its pump epilogue, and one event posted, pumped and dispatched to a
// node handler.
#include <kuv/core/core_state.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/tree/install.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <benchmark/benchmark.h>

namespace {

kuv::NodeId install_headless_tree() {
    auto record = std::make_shared<kuv::testing::HeadlessTree::Record>();
    record->log_operations = false;
    kuv::install_tree(std::make_unique<kuv::testing::HeadlessTree>(record));
    return kuv::with_tree([](kuv::Tree& tree) {
        return static_cast<kuv::testing::HeadlessTree&>(tree).add_root_window();
    });
}

void BM_TreeAccess(benchmark::State& state) {
    const kuv::NodeId root = install_headless_tree();
    for (auto _ : state) {
        benchmark::DoNotOptimize(kuv::with_tree([&](kuv::NodeTree& tree) { return tree.child_count(root); }));
    }
    kuv::install_tree(nullptr);
}
BENCHMARK(BM_TreeAccess);

void BM_PostAndDispatch(benchmark::State& state) {
    const kuv::NodeId root = install_headless_tree();
    std::uint64_t handled = 0;
    kuv::with_tree([&](kuv::NodeTree& tree) {
        tree.set_event_handler(root, std::make_shared<const kuv::EventHandler>([&](const kuv::Event&) { ++handled; }));
    });
    for (auto _ : state) kuv::post_event(root, kuv::ev::Clicked{});
    benchmark::DoNotOptimize(handled);
    kuv::install_tree(nullptr);
}
BENCHMARK(BM_PostAndDispatch);

} // namespace
