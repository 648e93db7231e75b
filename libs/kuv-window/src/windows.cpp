/*
 * Opens, presents, dismisses and closes windows while keeping the registry's records, the node
 * tree and the owners in step. Opening asks the toolkit for a window and, by its answer, registers
 * a native window, keeps the builder for a deferred one, or puts a cover node into the main
 * window. Dismissing starts the closing of a native window or cover; closing takes the record out,
 * tears the window down and may end the application. Each way of opening registers the record
 * before any content is built.
 */
#include "window_registry_private.hpp"

#include <kuv/ambient/ambient.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/core/lifecycle.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/frame/frame.hpp>
#include <kuv/layout/wrapper_layouts.hpp>
#include <kuv/menu/toolbar.hpp>
#include <kuv/reactive/poster.hpp>
#include <kuv/window/status.hpp>

#include <algorithm>

namespace kuv::windows {
namespace {

using detail::registry;
using detail::CoverWindow;
using detail::DeferredWindow;
using detail::NativeWindow;

// What the content creates belongs to the window's own owner, which close() disposes, and inside
// it the current window is root.
void build_content(NodeId root, Owner owner, ContentBuilder content) {
    with_owner(owner, [&] { with_window_scope(root, [&] { std::move(content)(root); }); });
}

void show_cover(NodeId cover, CoverPresentation presentation) {
    tree::send_and_relayout(cover, presentation);
}

// Zero stands both for a root without children and for a child without a frame; fit_height takes
// it as nothing to fit.
double first_child_bottom(NodeId root) {
    return with_tree([&](NodeTree& nodes, LayoutTree& layout) -> double {
        const auto child = nodes.first_child(root);
        if (!child) return 0;
        const auto frame = layout.frame(*child);
        return frame ? frame->y + frame->height : 0;
    });
}

// Only ever shrinks: with a default height of 640, content ending at 300 gives a height of 300,
// while 640 or 700 changes nothing. Written as a negated test, it also turns away a NaN.
void fit_height(NodeId root, const AppConfig& description) {
    const double bottom = first_child_bottom(root);
    if (!(bottom > 0 && bottom < description.default_size.height)) return;
    tree::resize_window(root, description.default_size.width, bottom);
}

// Marks a cover dismissed and starts its dismissal; the close follows when
// the transition has ended.
void dismiss_cover(NodeId cover, const std::shared_ptr<bool>& dismissed) {
    // The flag is shared by the record and the event handler, so a dismissal from either side
    // sends the presentation once.
    if (*dismissed) return;
    *dismissed = true;
    show_cover(cover, {false, false});
}

void attach_cover_handler(NodeId cover, std::shared_ptr<std::optional<Size>> cached, std::shared_ptr<bool> dismissed) {
    auto handler = std::make_shared<const EventHandler>([cover, dismissed, cached](const Event& event) {
        if (const auto* resized = event.get<ev::Resized>()) {
            const Size size{resized->width, resized->height};
            // The cover's layout holds this same pointer, so the new size is stored before the
            // layout pass below; an unchanged size starts no pass.
            if (*cached == size) return;
            *cached = size;
            tree::note_window_size_and_layout(cover, size.width, size.height);
        } else if (event.is(EventKind::DismissRequested)) {
            dismiss_cover(cover, dismissed);
        } else if (event.get<ev::CoverDismissed>() && *dismissed) {
            // Reopening clears the flag, so a CoverDismissed that arrives after it closes nothing.
            // The close is posted because it removes the very node whose event is being handled.
            post_to_main([cover] { close(cover); });
        }
    });
    with_tree([&](NodeTree& tree) { tree.set_event_handler(cover, std::move(handler)); });
}

NodeId open_cover(std::optional<std::string> id, bool attached, Owner owner, ContentBuilder content) {
    // The size the cover was last told, which its layout gives what it holds.
    auto size = std::make_shared<std::optional<Size>>();
    const auto main = tree::main_window();
    CoverProps props;
    bool fallback = false;
    // A sheet is asked for only when the main window's size class is known and wider than Compact;
    // the fallback mark needs that request and a toolkit without cover sheets.
    if (attached) {
        const auto size_class = ambient::size_class_untracked(main);
        props.sheet_requested = size_class && size_class->width != WidthClass::Compact;
        fallback = props.sheet_requested && tree::capability(Cap::CoverSheet) == SupportLevel::Unsupported;
    }
    const auto cover = tree::create_node_with_state("kuv.cover", AnyValue::make<CoverProps>(props),
                                                    std::make_shared<StoredSizeLayout>(size));
    tree::append_child(main, cover);
    tree::register_window(cover);
    auto dismissed = std::make_shared<bool>(false);
    detail::register_window(cover, std::move(id), attached, owner, CoverWindow{cover, dismissed, fallback});
    attach_cover_handler(cover, std::move(size), dismissed);
    // The content is in place before the presentation is sent, so the cover is not shown empty
    // first.
    build_content(cover, owner, std::move(content));
    tree::send_and_relayout_subtree(cover, CoverPresentation{true, fallback});
    detail::bump_changed();
    return cover;
}

// Auxiliary windows don't count, so a list of them alone, or an empty one, gives false.
bool keeps_running(const std::vector<detail::WindowRecord>& records) {
    return std::ranges::any_of(records, [](const auto& record) { return !record.auxiliary; });
}

void detach_children(NodeId root) {
    while (const auto child = tree::first_child(root)) tree::detach(*child);
}

// WillTerminate handlers run before the toolkit is told to quit.
void end_application() {
    lifecycle(LifecyclePhase::WillTerminate);
    tree::quit();
}

} // namespace

NodeId open_window(const AppConfig& description, ContentBuilder content) {
    if (description.window_id) {
        if (const auto open = find(*description.window_id)) {
            // Each call acts on its own kind only: the first on a dismissed cover, the second on a
            // native window that is not closing. The new content builder is dropped unused.
            reopen_cover(*open);
            present(*open);
            return *open;
        }
    }
    // A child of the root owner, so the window does not end with whatever owner was current at the
    // call.
    const auto owner = create_child_owner(root_owner());
    const bool attached = description.attached != 0;
    const auto answer = tree::present_window(description, description.attached);
    switch (answer.outcome) {
    case WindowOutcome::Created:
        detail::register_window(answer.root, description.window_id, attached, owner, NativeWindow{});
        detail::attach_event_handler(answer.root);
        if (description.frame_key) restore_frame(answer.root, *description.frame_key);
        build_content(answer.root, owner, std::move(content));
        tree::relayout();
        // Reads the first child's frame, so it has to follow the relayout.
        if (description.fit_height) fit_height(answer.root, description);
        detail::bump_changed();
        return answer.root;
    case WindowOutcome::BuiltLater:
        // Nothing is built yet: the record carries the title and the builder, and the root is
        // returned without content.
        detail::register_window(answer.root, description.window_id, attached, owner,
                                DeferredWindow{description.title, std::make_shared<ContentBuilder>(std::move(content))});
        detail::attach_event_handler(answer.root);
        return answer.root;
    case WindowOutcome::Unsupported:
        break;
    }
    return open_cover(description.window_id, attached, owner, std::move(content));
}

void present(NodeId window) {
    // The borrow ends with this block, so that code reached by the notification or the tree call
    // can borrow the records again.
    bool native = false;
    {
        auto records = registry().records.borrow();
        const auto found = std::ranges::find_if(*records, [&](const auto& record) {
            const auto* kind = std::get_if<NativeWindow>(&record.kind);
            return record.window == window && kind && !kind->closing;
        });
        native = found != records->end();
        if (native)
            for (auto& record : *records) record.key = record.window == window;
    }
    if (!native) return;
    detail::bump_changed();
    tree::present_modal(window);
}

void reopen_cover(NodeId window) {
    std::optional<CoverWindow> found;
    detail::with_record(window, [&](detail::WindowRecord& record) {
        if (const auto* cover = std::get_if<CoverWindow>(&record.kind)) found = *cover;
    });
    // The flag is reached through a shared pointer, so clearing it on this copy also changes what
    // the event handler sees.
    if (!found || !*found->dismissed) return;
    *found->dismissed = false;
    show_cover(window, {true, found->fallback});
}

void dismiss(NodeId window) {
    detail::bump_changed();
    // Stays empty for a native window, so dismissing one that is already closing matches no branch
    // below.
    std::optional<detail::WindowKind> kind;
    bool newly_closing = false;
    detail::with_record(window, [&](detail::WindowRecord& record) {
        if (auto* native = std::get_if<NativeWindow>(&record.kind)) {
            newly_closing = !native->closing;
            native->closing = true;
        }
        if (auto* cover = std::get_if<CoverWindow>(&record.kind)) kind = *cover;
        else if (std::holds_alternative<DeferredWindow>(record.kind)) kind = DeferredWindow{};
    });
    if (newly_closing) {
        tree::close_dialog(window);
    } else if (kind && std::holds_alternative<DeferredWindow>(*kind)) {
        close(window);
    } else if (kind) {
        const auto& cover = std::get<CoverWindow>(*kind);
        dismiss_cover(cover.cover, cover.dismissed);
    }
}

void close(NodeId window) {
    std::optional<detail::WindowRecord> removed;
    bool others_keep_running = false;
    {
        auto records = registry().records.borrow();
        const auto found = std::ranges::find(*records, window, &detail::WindowRecord::window);
        if (found == records->end()) return;
        // The record leaves the registry before any teardown, so a nested close of the same window
        // returns early, and the count below no longer includes it.
        removed = std::move(*found);
        records->erase(found);
        others_keep_running = keeps_running(*records);
    }
    registry().shown.erase(window);
    detail::bump_changed();
    const bool cover = std::holds_alternative<CoverWindow>(removed->kind);
    // The frame is read while the window's nodes still exist.
    if (removed->frame_key && std::holds_alternative<NativeWindow>(removed->kind))
        remember_frame(window, *removed->frame_key, removed->mode.get_untracked());
    frame::forget_window(window);
    toolbar::forget_window(window);
    dispose_owner(removed->owner);
    ambient::forget_window(window);
    ambient::forget_size_adjustments(window);
    // A cover is a node inside the main window, whereas other kinds have a root of their own to
    // empty and destroy.
    if (cover) {
        tree::remove_window(window);
    } else {
        detach_children(window);
        tree::destroy_subtree(window);
    }
    tree::relayout();
    if (removed->auxiliary || others_keep_running || registry().closing_all) return;
    if (status::shown()) return;
    // Only auxiliary windows can be left here, so their nested closes return above and the
    // application is ended once.
    for (const auto remaining : root_nodes()) close(remaining);
    end_application();
}

void quit() {
    for (const auto window : root_nodes()) {
        // Keeps close() from ending the application itself when the last regular window goes; that
        // happens once, after the loop.
        registry().closing_all = true;
        close(window);
        registry().closing_all = false;
    }
    end_application();
}

} // namespace kuv::windows
