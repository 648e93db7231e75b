// Shared by the window files: the registry of the calling thread and the
// steps that read or change one record. None holds the list across a call
// into the tree or application code.
#pragma once

#include <kuv/base/borrow_cell.hpp>
#include <kuv/core/app_config.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/window/windows.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

namespace kuv::windows::detail {

struct NativeWindow {
    bool closing = false;
};
struct DeferredWindow {
    std::string title;
    std::shared_ptr<ContentBuilder> content;
};
struct CoverWindow {
    NodeId cover;
    std::shared_ptr<bool> dismissed;
    // Shown with the fallback mark: reopened, it keeps the form it had.
    bool fallback = false;
};
using WindowKind = std::variant<NativeWindow, DeferredWindow, CoverWindow>;

struct WindowRecord {
    std::optional<std::string> id;
    std::optional<std::string> frame_key;
    WindowKind kind;
    NodeId window;
    Owner owner;
    Signal<WindowMode> mode;
    std::shared_ptr<WindowMode> toolkit_mode;
    bool auxiliary = false;
    bool key = false;
};

struct PreferencesRegistration {
    AppConfig description;
    SharedContentBuilder content;
};

struct WindowRegistry {
    BorrowCell<std::vector<WindowRecord>> records{{}, "kuv: window list already in use"};
    std::optional<Signal<std::uint64_t>> changed;
    std::optional<NodeId> main_window;
    // The window roots the renderer last reported shown, registered or not
    // yet: a window may be shown before its record is made.
    std::unordered_set<NodeId> shown;
    BorrowCell<std::optional<PreferencesRegistration>> preferences{{}, "kuv: preferences registration already in use"};
    BorrowCell<std::shared_ptr<const std::function<void()>>> about{{}, "kuv: about opener already in use"};
    std::optional<std::uint64_t> about_command, preferences_command, new_window_command, check_for_updates_command;
    bool closing_all = false;
};

// The calling thread's registry, created on first use; panics after teardown.
WindowRegistry& registry();
void bump_changed();
// Calls `visit` with the first record of the window, under the list's
// borrow; false when there is none.
bool with_record(NodeId window, const std::function<void(WindowRecord&)>& visit);
void register_window(NodeId window, std::optional<std::string> id, bool attached, Owner owner, WindowKind kind);
void attach_event_handler(NodeId window);
// The mode signal and toolkit cell of a new record, with the effect that
// sends wanted modes to the toolkit.
std::pair<Signal<WindowMode>, std::shared_ptr<WindowMode>> new_mode_signal(NodeId window, Owner owner);

} // namespace kuv::windows::detail
