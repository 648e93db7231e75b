// The text a label node shows on the headless tree: the last text update
// sent to it, else the text it was made with.
#pragma once

#include <kuv/pieces/label.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <string>

namespace kuv::testing {

inline std::string shown_label_text(const HeadlessTree& tree, const HeadlessTree::Record& record, NodeId node) {
    for (auto entry = record.modifiers.rbegin(); entry != record.modifiers.rend(); ++entry) {
        if (entry->first != node) continue;
        if (const auto* update = entry->second.get<LabelUpdate>())
            if (const auto* text = std::get_if<label_update::Text>(update)) return text->text;
    }
    return tree.node(node)->props.get<LabelProps>()->text;
}

} // namespace kuv::testing
