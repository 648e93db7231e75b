// Pieces on the headless tree: mounting labelled buttons in a container, and
// the re-send per label when one signal that every label reads changes.
#include <kuv/core/core_state.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/button.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/tree/install.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <benchmark/benchmark.h>

#include <string>

namespace {

kuv::NodeId install_headless_tree() {
    auto record = std::make_shared<kuv::testing::HeadlessTree::Record>();
    record->log_operations = false;
    kuv::install_tree(std::make_unique<kuv::testing::HeadlessTree>(record));
    return kuv::with_tree(
        [](kuv::Tree& tree) { return static_cast<kuv::testing::HeadlessTree&>(tree).add_root_window(); });
}

// Buttons with a title, padded, in one container; the time is per button.
void BM_MountLabelledButtons(benchmark::State& state) {
    const kuv::NodeId root = install_headless_tree();
    const auto count = state.range(0);
    for (auto _ : state) {
        const kuv::Owner owner = kuv::create_owner();
        kuv::with_owner(owner, [&] {
            const kuv::NodeId container = kuv::create_child(root, "kuv.container", {});
            for (std::int64_t i = 0; i < count; ++i) {
                kuv::mount_piece(kuv::button("Item " + std::to_string(i), [] {}) | kuv::padding(8.0), container);
            }
            kuv::tree::detach(container);
        });
        kuv::dispose_owner(owner);
    }
    state.SetItemsProcessed(state.iterations() * count);
    kuv::install_tree(nullptr);
}
BENCHMARK(BM_MountLabelledButtons)->Arg(100)->Arg(1000);

// Labels whose text is computed from one source signal, which each
// iteration changes; the time is per label.
template <class TextOf>
void run_labels_on_one_source(benchmark::State& state, TextOf text_of) {
    const kuv::NodeId root = install_headless_tree();
    const kuv::Owner owner = kuv::create_owner();
    const auto count = state.range(0);
    auto source = kuv::create_signal(owner, std::int64_t{0});
    kuv::with_owner(owner, [&] {
        for (std::int64_t i = 0; i < count; ++i)
            kuv::mount_piece(kuv::label([source, text_of] { return text_of(source.get()); }), root);
    });
    std::int64_t value = 0;
    for (auto _ : state) {
        source.set(++value);
        kuv::drain_effects();
    }
    state.SetItemsProcessed(state.iterations() * count);
    kuv::dispose_owner(owner);
    kuv::install_tree(nullptr);
}

// A change re-sends each label's text once.
void BM_ResendPerLabel(benchmark::State& state) {
    run_labels_on_one_source(state, [](std::int64_t value) { return std::to_string(value); });
}
BENCHMARK(BM_ResendPerLabel)->Arg(1000);

// The same change when the labels' text stays equal: one evaluation and one
// comparison per label, no tree call.
void BM_UnchangedTextPerLabel(benchmark::State& state) {
    run_labels_on_one_source(state, [](std::int64_t value) { return std::string(value >= 0 ? "same" : "other"); });
}
BENCHMARK(BM_UnchangedTextPerLabel)->Arg(1000);

} // namespace
