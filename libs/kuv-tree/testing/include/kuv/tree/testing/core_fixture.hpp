// A headless tree installed on the test thread, with one window root.
#pragma once

#include <kuv/core/core_state.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/tree/install.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kuv::testing {

// A stand-in for a toolkit widget: only its identity matters.
inline NativeHandle widget() { return std::make_shared<int>(0); }

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto tree = std::make_unique<HeadlessTree>(record);
        headless = tree.get();
        install_tree(std::move(tree));
        root = with_tree([](Tree& tree) { return static_cast<HeadlessTree&>(tree).add_root_window(); });
        owner = create_owner();
    }
    void TearDown() override {
        dispose_owner(owner);
        install_tree(nullptr);
    }

    // Appends a handler that records "<label>:<kind>" for every event.
    void record_events(NodeId node, std::string label) {
        with_tree([&](Tree& tree) {
            tree.set_event_handler(node, std::make_shared<const EventHandler>([this, label](const Event& event) {
                seen.push_back(label + ":" + std::to_string(event.code()));
            }));
        });
    }

    std::shared_ptr<HeadlessTree::Record> record = std::make_shared<HeadlessTree::Record>();
    HeadlessTree* headless = nullptr;
    NodeId root;
    Owner owner;
    std::vector<std::string> seen;
};

} // namespace kuv::testing
