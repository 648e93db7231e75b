// What other toolkits lend out or keep and GTK does not: pointer and
// window handles, a back step of its own, the current route, recycled
// rows. The answers are fixed; where a widget is asked for, it is held for
// the moment of the call and let go, as a toolkit lending it out would.
#include <kuv/toolkit-gtk/native_tree.hpp>

namespace kuv::gtk {

void NativeTree::release_natives(std::vector<NodeId> nodes) {
    for (NodeId node_id : nodes) touch_native(node_id);
}

std::uint32_t NativeTree::touch_native(NodeId node_id) {
    if (const Node* found = live(node_id); found && found->widget) {
        [[maybe_unused]] const auto held = GObjectPtr<GtkWidget>::share(found->widget.get());
    }
    return 0;
}

std::optional<AnyValue> NativeTree::none_handle() { return std::nullopt; }

void NativeTree::call_with_native(AnyValue, NativeViewCallback callback) {
    if (callback) callback(std::nullopt);
}

std::uint32_t NativeTree::unsupported_query() { return 0; }
bool NativeTree::supports_feature() { return true; }
std::vector<AnyValue> NativeTree::empty_list() { return {}; }
std::uint32_t NativeTree::unsupported_query_2() { return 0; }
std::uint8_t NativeTree::constant_128() { return 2; }
void NativeTree::noop_132() {}
void NativeTree::noop_133() {}

bool NativeTree::native_back() { return false; }
void NativeTree::note_current_route(std::string) {}
SupportLevel NativeTree::capability_level() { return SupportLevel::Unsupported; }
std::optional<AnyValue> NativeTree::native_pointer() { return std::nullopt; }

std::optional<AnyValue> NativeTree::window_native(NodeId node_id) {
    touch_native(node_id);
    return std::nullopt;
}

void NativeTree::noop_115() {}
void NativeTree::noop_119() {}
void NativeTree::noop_148() {}
void NativeTree::noop_149() {}
std::uint32_t NativeTree::constant_150() { return 0; }
std::uint32_t NativeTree::constant_151() { return 0; }
bool NativeTree::constant_152() { return true; }

} // namespace kuv::gtk
