/*
 * Ties each window's mode signal to the toolkit and moves window sizes between the records and the
 * frames file. A wanted mode goes from set_mode into the record's signal, and the effect made with
 * that signal passes it on to a native window. Restoring goes through the same signal for
 * Maximized. Records are read under a short borrow, and signals and the tree are used after it has
 * ended.
 */
#include "window_registry_private.hpp"

#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/tracking.hpp>
#include <kuv/window/window_frames.hpp>

namespace kuv::windows {
namespace detail {

std::pair<Signal<WindowMode>, std::shared_ptr<WindowMode>> new_mode_signal(NodeId window, Owner owner) {
    return with_owner(owner, [&] {
        Signal<WindowMode> mode(WindowMode::Normal);
        auto toolkit_mode = std::make_shared<WindowMode>(WindowMode::Normal);
        // `last` is the mode the effect handled last, `toolkit_mode` the one the toolkit last
        // reported. Asking for Maximized from Normal differs from both and is sent; a reported
        // Minimized differs from `last` only, so it is noted but not sent.
        auto last = std::make_shared<WindowMode>(WindowMode::Normal);
        create_effect([window, mode, toolkit_mode, last] {
            const auto wanted = mode.get();
            // The first run ends here, before with_record: register_window still holds the list at
            // that point.
            if (wanted == *last) return;
            // Leaves the mode signal as the effect's one dependency.
            untracked([&] {
                // A mode the toolkit reported is in its cell before it reaches
                // the signal, so it is never sent back.
                bool native = false;
                with_record(window, [&](WindowRecord& record) {
                    native = std::holds_alternative<detail::NativeWindow>(record.kind);
                });
                if (wanted != *toolkit_mode && native)
                    tree::set_window_state(window, wanted);
            });
            *last = wanted;
        });
        return std::pair{mode, toolkit_mode};
    });
}

} // namespace detail

void set_mode(NodeId window, WindowMode wanted) {
    std::optional<Signal<WindowMode>> signal;
    detail::with_record(window, [&](detail::WindowRecord& record) { signal = record.mode; });
    // Set after the borrow has ended, because the effect borrows the list again. An unknown window
    // is ignored.
    if (signal) signal->set(wanted);
}

std::optional<WindowMode> mode(NodeId window) {
    std::optional<Signal<WindowMode>> signal;
    detail::with_record(window, [&](detail::WindowRecord& record) { signal = record.mode; });
    if (!signal) return std::nullopt;
    return signal->get_untracked();
}

void restore_frame(NodeId window, std::string_view frame_key) {
    bool native = false;
    detail::with_record(window, [&](detail::WindowRecord& record) {
        // Recorded even when no size is remembered yet, so that save_all_frames includes the
        // window.
        record.frame_key = std::string(frame_key);
        native = std::holds_alternative<detail::NativeWindow>(record.kind);
    });
    const auto remembered = frames::restore(frame_key);
    if (!remembered) return;
    if (native) {
        tree::set_window_state(window, WindowSizeRequest{remembered->width, remembered->height});
    }
    if (remembered->maximized) set_mode(window, WindowMode::Maximized);
}

void remember_frame(NodeId window, std::string_view frame_key, WindowMode mode) {
    // The size remembered earlier stays in the file.
    if (mode == WindowMode::Minimized || mode == WindowMode::Fullscreen) return;
    // Without window positions the root's frame is the window's size.
    const auto frame = with_tree([&](LayoutTree& tree) { return tree.frame(window); });
    if (!frame) return;
    frames::save(frame_key, {frame->width, frame->height, mode == WindowMode::Maximized});
}

void save_all_frames() {
    std::vector<std::pair<NodeId, std::string>> keyed;
    for (const auto& record : *detail::registry().records.borrow()) {
        if (record.frame_key && std::holds_alternative<detail::NativeWindow>(record.kind))
            keyed.emplace_back(record.window, *record.frame_key);
    }
    // A second pass, because mode() borrows the record list itself.
    for (const auto& [window, key] : keyed) remember_frame(window, key, mode(window).value_or(WindowMode::Normal));
}

} // namespace kuv::windows
