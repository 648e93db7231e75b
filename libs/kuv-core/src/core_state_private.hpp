// The record behind the per-thread framework state. Members that other code
// may reach while they are being changed sit in borrow cells: a re-entrant
// use panics instead of corrupting them.
#pragma once

#include "services_state.hpp"
#include "conformance/conformance_state.hpp"
#include "gesture/gesture_state.hpp"
#include "frame/frame_state.hpp"
#include "image/image_state.hpp"
#include "list/list_state.hpp"
#include "status/status_state.hpp"

#include <kuv/base/borrow_cell.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/core/event.hpp>
#include <kuv/core/present.hpp>
#include <kuv/core/task.hpp>
#include <kuv/core/tree.hpp>
#include <kuv/reactive/trigger.hpp>

#include "menu/menu_state.hpp"
#include "nav/nav_piece_state.hpp"
#include "nav/nav_state.hpp"
#include "toolbar/toolbar_state.hpp"

#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kuv::detail {

struct PendingPresentation {
    DialogRequest request;
    std::shared_ptr<ResponseSlot> slot;
    bool shown_natively = false;
};

// Tasks and dialogs of the thread.
struct PresentState {
    BorrowCell<std::unordered_map<TaskId, std::unique_ptr<Future>>> tasks{{}, "kuv: task table already in use"};
    BorrowCell<std::vector<TaskId>> woken{{}, "kuv: woken task list already in use"};
    TaskId next_task = 1;
    bool tasks_closed = false;
    BorrowCell<std::unordered_map<std::uint64_t, PendingPresentation>> dialogs{{}, "kuv: dialog table already in use"};
    std::uint64_t next_dialog = 1;
    std::uint8_t dialog_mode = 2;  // 0 native, 1 scripted, 2 undecided
};

struct CoreState {
    std::unique_ptr<Tree> tree;
    bool tree_in_use = false;

    BorrowCell<std::deque<UiEvent>> queue{{}, "kuv: event queue already in use"};
    BorrowCell<std::vector<OnceFn<void()>>> deferred{{}, "kuv: deferred callbacks already in use"};
    BorrowCell<std::shared_ptr<const ActionObserver>> observer{{}, "kuv: action observer already in use"};
    bool events_pending = false;
    bool flushing = false;
    bool running_deferred = false;
    std::uint64_t pass_counter = 0;

    std::optional<NodeId> focused;
    std::optional<NodeId> window_root;
    std::optional<Signal<std::uint8_t>> input_kind;
    BorrowCell<std::vector<std::uint64_t>> shields{{}, "kuv: input shield already in use"};
    std::uint64_t next_shield = 1;
    std::optional<Trigger> shield_trigger;

    MenuState menu;
    NavRegistry nav;
    NavPieceState nav_pieces;
    ToolbarRegistry toolbar;
    PresentState present;
    ServicesState services;
    ListState lists;
    StatusState status;
    CanvasCache canvas;
    ConformanceState conformance;
    ImageState images;
    BorrowCell<GestureTable> gestures{{}, "kuv: gesture records already in use"};
    FrameState frame;
};

// The calling thread's record, created on first use; panics after teardown.
CoreState& state();

// The record, or null once the thread's state was destroyed.
CoreState* state_if_alive();

} // namespace kuv::detail
