/*
 * Mounts a titled form row and the form around such rows, and gives a row's control an accessible
 * name. The form provides one LabelColumn in its owner's context, and rows mounted under that
 * owner hand it to their layouts, so their titles share a column width.
 */
#include <kuv/pieces/labeled.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/property_effect.hpp>
#include <kuv/reactive/owner.hpp>

#include "labeled_row_layout.hpp"

namespace kuv {

namespace {

void set_label(NodeId node, std::string text) {
    Accessibility record;
    record.label = std::move(text);
    tree::set_accessibility(node, std::move(record));
}

} // namespace

void default_accessibility_label(NodeId node, const Text& title) {
    const auto current = with_tree([&](NodeTree& tree) { return tree.accessibility(node); });
    // A label the node already has wins, and a reactive title is then not followed either.
    if (current && current->label) return;
    std::string shown = title.get_untracked();
    set_label(node, shown);
    if (!title.is_reactive()) return;
    // Seeded with the text just set, so only a different title is sent.
    property_effect<std::string>([title] { return title.get(); }, std::move(shown),
                                 [node](const std::string& text) { set_label(node, text); });
}

NodeId LabeledSettings::mount(NodeId parent) && {
    LayoutTraits traits;
    traits.fill_width = true;
    const NodeId row = create_layout_child(
        parent, std::make_shared<LabeledRowLayout>(use_context<LabelColumn>(current_owner())), traits);
    // Copied because the label takes the title, while the accessible name still needs it below.
    const Text name = title;
    // The title is mounted before the control because the row layout tells them apart by child
    // order.
    mount_piece(label(std::move(title)).wrap(), row);
    const NodeId control_node = std::move(*std::exchange(control, nullptr)).mount(row);
    default_accessibility_label(control_node, name);
    return row;
}

NodeId FormSettings::mount(NodeId parent) && {
    const Owner owner = create_owner();
    provide_context(owner, std::make_shared<LabelColumn>());
    // The content has to mount while this owner is current, or the rows' context lookup would not
    // start from it.
    return with_owner(owner, [&] { return column(std::move(content), form_spacing).mount(parent); });
}

} // namespace kuv
