// The typed updates a test's pieces sent to one node, in order.
#pragma once

#include <kuv/tree/testing/headless_tree.hpp>

#include <vector>

namespace kuv::testing {

template <class Update>
std::vector<Update> sent_updates(const HeadlessTree::Record& record, NodeId node) {
    std::vector<Update> sent;
    for (const auto& [target, modifier] : record.modifiers) {
        if (const auto* update = modifier.template get<Update>(); update && target == node) sent.push_back(*update);
    }
    return sent;
}

} // namespace kuv::testing
