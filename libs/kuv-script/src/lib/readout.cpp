#include "elements.hpp"

#include <kuv/core/tree_access.hpp>

namespace kuv::script::detail {
namespace {

template <class Read, class Absent>
auto read_back(Read read, Absent absent) {
    return with_tree([&](NodeTree& nodes) {
        auto* readout = dynamic_cast<ReadoutTree*>(&nodes);
        return readout ? read(*readout) : absent;
    });
}

}  // namespace

std::optional<NativeReadout> native_readout(NodeId node) {
    const AnyValue read = with_tree([&](NodeTree& nodes) { return nodes.read_native_value(node); });
    if (const auto* readout = read.get<NativeReadout>()) return *readout;
    return std::nullopt;
}

std::optional<DisplayedState> displayed_state(NodeId node) {
    return read_back([&](ReadoutTree& tree) { return tree.displayed_state(node); }, std::optional<DisplayedState>{});
}

std::vector<AuditRecord> audit_records() {
    return read_back([](ReadoutTree& tree) { return tree.audit_records(); }, std::vector<AuditRecord>{});
}

}  // namespace kuv::script::detail
