// The toolbar library's per-thread record: build scopes, mounted toolbars,
// the bars published and sent per window, command ids and value handlers.
#pragma once

#include <kuv/base/borrow_cell.hpp>
#include <kuv/menu/toolbar.hpp>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kuv::detail {

struct PublishedBar {
    NodeId window;
    std::vector<ToolbarItemSpec> items;
};

struct ScopeEntry {
    NodeId node;
    NodeId window;
    std::shared_ptr<void> toolbar_scope;
    std::uint8_t flags = 0;
};

struct MountedToolbar {
    std::vector<ToolbarItemSpec> items;
    NodeId window;
    std::uint64_t id = 0;
    ToolbarGate gate;
    ToolbarKey key;
};

using ItemPath = std::pair<std::uint64_t, std::string>;  // packed window, item path

struct ToolbarRegistry {
    BorrowCell<std::vector<PublishedBar>> published{{}, "kuv: published toolbars already in use"};
    BorrowCell<std::vector<ScopeEntry>> scopes{{}, "kuv: toolbar scopes already in use"};
    BorrowCell<std::unordered_map<std::uint64_t, std::shared_ptr<const ToolbarHandler>>> handlers{
        {}, "kuv: toolbar handlers already in use"};
    // Ordered by id, which is also the mount order.
    BorrowCell<std::map<std::uint64_t, MountedToolbar>> mounted{{}, "kuv: mounted toolbars already in use"};
    BorrowCell<std::map<ItemPath, std::uint64_t>> command_ids{{}, "kuv: toolbar command ids already in use"};
    BorrowCell<std::map<std::uint64_t, std::vector<ToolbarItemSpec>>> sent{{}, "kuv: sent toolbars already in use"};
    std::uint64_t next_toolbar = 1;
    bool rebuild_pending = false;
    bool rebuild_running = false;
    bool rebuild_again = false;
};

// The calling thread's record, created on first use; panics after teardown.
ToolbarRegistry& toolbars();

} // namespace kuv::detail
