#include <kuv/pieces/label.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/property_effect.hpp>
#include <kuv/pieces/updates.hpp>

namespace kuv {

NodeId LabelProps::mount(NodeId parent) && {
    std::string shown = text.get_untracked();
    const NodeId node = create_child(parent, "kuv.label", AnyValue::make<std::string>(shown));
    if (text.is_reactive()) {
        property_effect<std::string>([text = std::move(text)] { return text.get(); }, std::move(shown),
                                     [node](const std::string& value) {
                                         tree::apply_modifier(node, AnyValue::make<LabelUpdate>(label_update::Text{value}),
                                                              true);
                                     });
    }
    return node;
}

} // namespace kuv
