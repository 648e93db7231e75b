/*
 * Fetches what the widgets and the capture tree report, with one tree access per call; a native
 * reading that is not there comes back as an empty optional, not as a failure answer.
 */
#include "elements.hpp"

#include <kuv/core/tree_access.hpp>
#include <kuv/image/capture_tree.hpp>

namespace kuv::script::detail {

// Reads exactly the given node; unlike element_accessibility it does not go on to the widget a
// wrapper holds.
std::optional<NativeReadout> native_readout(NodeId node) {
    const AnyValue read = with_tree([&](NodeTree& nodes) { return nodes.read_native_value(node); });
    if (const auto* readout = read.get<NativeReadout>()) return *readout;
    return std::nullopt;
}

std::optional<DisplayedState> displayed_state(NodeId node) {
    return with_tree([&](CaptureTree& capture) { return capture.presentation_state(node); });
}

std::vector<AuditRecord> audit_records() {
    return with_tree([](CaptureTree& capture) { return capture.snapshot_elements(); });
}

}  // namespace kuv::script::detail
