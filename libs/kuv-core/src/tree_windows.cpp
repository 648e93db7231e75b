/*
 * Forwards window, appearance and dialog operations to the installed tree. Queries built on
 * `try_with_tree` return nullopt when the tree cannot be taken, so they suit code that may run
 * with no tree or while it is held; the others need a tree that is free. Operations that change a
 * window's size and lay out do both in one hold.
 */
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>

namespace kuv::tree {

bool is_dark() {
    return with_tree([](WindowTree& tree) { return tree.is_dark(); });
}

std::optional<bool> try_is_dark() {
    return try_with_tree([](WindowTree& tree) { return tree.is_dark(); });
}

std::optional<ThemePalette> toolkit_palette() {
    return try_with_tree([](WindowTree& tree) {
        // The dark flag and the colours are read in one hold of the tree, so they belong to the
        // same appearance.
        ThemePalette palette;
        palette.dark = tree.is_dark();
        // The index is cast straight to the role, so the values of `PaletteRole` have to run from
        // 0 to `palette_role_count` - 1 without gaps.
        for (std::size_t role = 0; role < palette_role_count; ++role)
            palette.colors[role] = tree.role_color(static_cast<PaletteRole>(role));
        return palette;
    });
}

std::optional<bool> system_reduce_motion() {
    // An empty result means the tree could not be asked, which is not the same as false. Testing
    // the optional alone checks only that there was an answer.
    return try_with_tree([](WindowTree& tree) { return tree.system_reduce_motion(); });
}

std::optional<double> scale_factor() {
    return try_with_tree([](WindowTree& tree) { return tree.scale_factor(); });
}

void set_color_scheme(ColorScheme scheme) {
    with_tree([&](WindowTree& tree) { tree.set_color_scheme(scheme); });
}

bool lifecycle_supported(LifecyclePhase phase) {
    return with_tree([&](WindowTree& tree) { return tree.lifecycle_supported(phase); });
}

NodeId main_window() {
    return with_tree([](WindowTree& tree) { return tree.main_window(); });
}

std::optional<NodeId> try_main_window() {
    return try_with_tree([](WindowTree& tree) { return tree.main_window(); });
}

WindowPresentation present_window(const AppConfig& description, std::uint8_t presentation) {
    return with_tree([&](WindowTree& tree) { return tree.present_window(description, presentation); });
}

void register_window(NodeId root) {
    with_tree([&](WindowTree& tree) { tree.add_window(root, 0.0, 0.0); });
}

void note_window_size(NodeId root, double width, double height) {
    with_tree([&](WindowTree& tree) { tree.note_window_size(root, width, height); });
}

void note_window_size_and_layout(NodeId root, double width, double height) {
    with_tree([&](WindowTree& windows, LayoutTree& layout) {
        // The size is noted before the layout is requested and run, so that the layout works with
        // the new one.
        windows.note_window_size(root, width, height);
        layout.request_layout();
        layout.layout_if_needed();
    });
}

void resize_window(NodeId root, double width, double height) {
    with_tree([&](WindowTree& windows, LayoutTree& layout) {
        // Same order as in `note_window_size_and_layout`, but through the tree's own resize
        // operation.
        windows.resize_window(root, width, height);
        layout.request_layout();
        layout.layout_if_needed();
    });
}

void set_window_state(NodeId root, WindowStateRequest request) {
    with_tree([&](WindowTree& tree) { tree.set_window_state(root, request); });
}

void present_modal(NodeId node) {
    with_tree([&](WindowTree& tree) { tree.present_modal(node); });
}

void close_dialog(NodeId node) {
    with_tree([&](WindowTree& tree) { tree.close_dialog(node); });
}

void remove_window(NodeId root) {
    with_tree([&](WindowTree& windows, NodeTree& nodes) {
        // The window is removed first and its root detached after, both in one hold.
        // `destroy_subtree` differs: it makes a single `close_window` call and detaches nothing
        // itself.
        windows.remove_window(root);
        nodes.detach(root);
    });
}

void destroy_subtree(NodeId root) {
    with_tree([&](WindowTree& tree) { tree.close_window(root); });
}

void quit() {
    with_tree([](WindowTree& tree) { tree.quit(); });
}

std::vector<AnyValue> monitors() {
    return with_tree([](WindowTree& tree) { return tree.screens(); });
}

void present_dialog(std::uint64_t id, DialogRequest request) {
    // The caller picks the id, and `dismiss_dialog` needs the same one to cancel the request.
    // `close_dialog` instead takes the node of a dialog.
    with_tree([&](WindowTree& tree) { tree.present_dialog(id, std::move(request)); });
}

void dismiss_dialog(std::uint64_t id) {
    with_tree([&](WindowTree& tree) { tree.cancel_dialog(id); });
}

bool set_status_item(bool shown) {
    return with_tree([&](WindowTree& tree) { return tree.set_status_item(shown); });
}

} // namespace kuv::tree
