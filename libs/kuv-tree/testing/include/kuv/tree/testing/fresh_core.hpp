// Runs a scenario on a thread of its own with a headless tree holding one
// window root, so per-thread framework and reactive state start empty.
// Effects drain right after each write, as if the main loop ran at once.
#pragma once

#include <kuv/core/core_state.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/runtime.hpp>
#include <kuv/testing/fresh_thread.hpp>
#include <kuv/tree/install.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <memory>

namespace kuv::testing {

struct FreshCore {
    std::shared_ptr<HeadlessTree::Record> record = std::make_shared<HeadlessTree::Record>();
    HeadlessTree* tree = nullptr;
    NodeId window;
};

template <class F>
void with_fresh_core(F&& scenario) {
    on_fresh_thread([&] {
        install_flush_scheduler([] { drain_effects(); });
        FreshCore core;
        auto tree = std::make_unique<HeadlessTree>(core.record);
        core.tree = tree.get();
        install_tree(std::move(tree));
        core.window = with_tree([](Tree& tree) { return static_cast<HeadlessTree&>(tree).add_root_window(); });
        scenario(core);
        install_tree(nullptr);
    });
}

} // namespace kuv::testing
