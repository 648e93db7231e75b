/*
 * Holds the calling thread's window records and keeps them in step with what the toolkit reports.
 * Events on a window's root reach on_window_event, which updates the size class, key flag or mode,
 * or posts a close. Opening and activation changes also raise the counter behind changed_signal,
 * so that its readers look again. The look-ups go through the records in opening order and return
 * node ids, not references into the list. At program start the file also hooks itself into the
 * application's lifecycle and the shown-window reports.
 */
#include "window_registry_private.hpp"

#include <kuv/ambient/ambient.hpp>
#include <kuv/base/thread_slot.hpp>
#include <kuv/core/lifecycle.hpp>
#include <kuv/core/shown_windows.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/reactive/poster.hpp>

namespace kuv::windows {
namespace detail {
namespace {

constinit thread_local ThreadSlot<WindowRegistry> t_windows{
    "kuv: windows used during or after their thread's teardown"};

// Window sizes are remembered before the application terminates.
void save_frames_before_terminating(LifecyclePhase phase) {
    if (phase == LifecyclePhase::WillTerminate) save_all_frames();
}

void note_shown(NodeId window, shown_windows::Shown shown) {
    if (shown == shown_windows::Shown::Shown) registry().shown.insert(window);
    else registry().shown.erase(window);
}

// Look-ups search the first shown native window that is not closing.
std::optional<NodeId> search_root() {
    const auto& shown = registry().shown;
    for (const auto& record : *registry().records.borrow()) {
        const auto* native = std::get_if<NativeWindow>(&record.kind);
        if (native && !native->closing && shown.contains(record.window)) return record.window;
    }
    return std::nullopt;
}

// Evaluated for its side effects while the program's statics are initialised; the value itself is
// not read.
[[maybe_unused]] const bool registered = [] {
    add_framework_work(&save_frames_before_terminating);
    shown_windows::keep_with({&note_shown, &search_root});
    return true;
}();

} // namespace

WindowRegistry& registry() { return t_windows.get(); }

void bump_changed() { changed_signal().update([](std::uint64_t& count) { ++count; }); }

// `visit` must not call anything that borrows the list again, such as find or mode; callers copy
// out what they need and act on it afterwards.
bool with_record(NodeId window, const std::function<void(WindowRecord&)>& visit) {
    auto records = registry().records.borrow();
    for (auto& record : *records) {
        if (record.window != window) continue;
        visit(record);
        return true;
    }
    return false;
}

void register_window(NodeId window, std::optional<std::string> id, bool attached, Owner owner, WindowKind kind) {
    {
        auto records = registry().records.borrow();
        // The new record is added as the key window, so the others give the flag up first.
        for (auto& record : *records) record.key = false;
        // The mode effect's first run sees Normal and leaves the list alone.
        auto [mode, toolkit_mode] = new_mode_signal(window, owner);
        records->push_back(WindowRecord{std::move(id), std::nullopt, std::move(kind), window, owner, mode,
                                        std::move(toolkit_mode), attached, true});
    }
    // Outside the block: code that reacts to the change can borrow the list.
    bump_changed();
}

namespace {

void set_key(NodeId window, bool active) {
    auto records = registry().records.borrow();
    for (auto& record : *records) {
        if (record.window == window) record.key = active;
        else if (active) record.key = false;
    }
}

void on_window_event(NodeId window, const Event& event) {
    if (const auto* resized = event.get<ev::ContentResized>()) {
        tree::note_window_size(window, resized->width, resized->height);
        ambient::update_size_class(window, ambient::size_class_for(window, resized->width, resized->height));
    } else if (event.get<ev::WindowCloseRequested>()) {
        // Never inside the toolkit's delivery: the tree must not change under it.
        post_to_main([window] { close(window); });
    } else if (const auto* activation = event.get<ev::WindowActiveChanged>()) {
        set_key(window, activation->active);
        bump_changed();
    } else if (const auto* state = event.get<ev::WindowStateChanged>()) {
        // A mode byte the window modes do not name is ignored.
        if (state->state > static_cast<std::uint8_t>(WindowMode::Fullscreen)) return;
        const auto reported = static_cast<WindowMode>(state->state);
        std::optional<Signal<WindowMode>> signal;
        // The cell is written before the signal so that the mode effect recognises the toolkit's
        // own report. The signal is set once the borrow has ended, since that effect borrows the
        // list too; without a record the report is dropped.
        with_record(window, [&](WindowRecord& record) {
            *record.toolkit_mode = reported;
            signal = record.mode;
        });
        if (signal) signal->set(reported);
    }
}

} // namespace

void attach_event_handler(NodeId window) {
    auto handler = std::make_shared<const EventHandler>([window](const Event& event) { on_window_event(window, event); });
    with_tree([&](NodeTree& tree) { tree.set_event_handler(window, std::move(handler)); });
}

} // namespace detail

using detail::registry;

Signal<std::uint64_t> changed_signal() {
    auto& slot = registry().changed;
    // Created on first use under the root owner, so it does not end with the scope that happened
    // to ask first.
    if (!slot) slot = create_signal(root_owner(), std::uint64_t{0});
    return *slot;
}

std::optional<NodeId> find(std::string_view id) {
    auto records = registry().records.borrow();
    for (const auto& record : *records) {
        // A window without an id matches nothing, not even an empty `id`; the main window is
        // registered that way.
        if (record.id != id) continue;
        if (const auto* native = std::get_if<detail::NativeWindow>(&record.kind); native && native->closing) continue;
        return record.window;
    }
    return std::nullopt;
}

std::optional<NodeId> host_window(std::string_view id) {
    const auto window = find(id);
    if (!window) return std::nullopt;
    bool cover = false;
    detail::with_record(*window, [&](detail::WindowRecord& record) {
        cover = std::holds_alternative<detail::CoverWindow>(record.kind);
    });
    // A cover has no native window of its own, so the main window stands for it.
    return cover ? tree::main_window() : *window;
}

std::optional<NodeId> key_window() {
    auto records = registry().records.borrow();
    for (const auto& record : *records) {
        if (!record.key) continue;
        if (const auto* native = std::get_if<detail::NativeWindow>(&record.kind); native && native->closing) continue;
        // A dismissed cover keeps its record, and find still returns it, but it cannot be the key
        // window.
        if (const auto* cover = std::get_if<detail::CoverWindow>(&record.kind); cover && *cover->dismissed) continue;
        return record.window;
    }
    return std::nullopt;
}

NodeId active_window() {
    // With no usable key window, for example while the one holding the flag is closing, the main
    // window counts as active.
    if (const auto key = key_window()) return *key;
    return tree::main_window();
}

std::optional<NodeId> main_window() {
    const auto main = registry().main_window;
    if (!main) return std::nullopt;
    // The stored id is not proof that the window is open, so it counts only while a record has it.
    auto records = registry().records.borrow();
    for (const auto& record : *records) {
        if (record.window == *main) return main;
    }
    return std::nullopt;
}

std::vector<NodeId> root_nodes() {
    std::vector<NodeId> roots;
    for (const auto& record : *registry().records.borrow()) roots.push_back(record.window);
    return roots;
}

void register_main_window(NodeId window, Owner owner) {
    // The record must exist before restore_frame, which stores the key in it and asks for the
    // remembered size only if the record is native.
    detail::register_window(window, std::nullopt, false, owner, detail::NativeWindow{});
    detail::attach_event_handler(window);
    registry().main_window = window;
    const auto config = app_config();
    if (config && config->frame_key) restore_frame(window, *config->frame_key);
}

} // namespace kuv::windows
