// The answers the GTK renderer gives alike always, given the same here so
// that what the framework does with them can be tried without a display.
// A headless node has no widget to lend out; the routes told are recorded.
#include <kuv/tree/testing/headless_tree.hpp>

namespace kuv::testing {

void HeadlessTree::release_natives(std::vector<NodeId>) { note("release_natives"); }

std::uint32_t HeadlessTree::touch_native(NodeId) {
    note("touch_native");
    return 0;
}

std::optional<AnyValue> HeadlessTree::none_handle() {
    note("none_handle");
    return std::nullopt;
}

void HeadlessTree::call_with_native(AnyValue, NativeViewCallback callback) {
    note("call_with_native");
    if (callback) callback(std::nullopt);
}

std::uint32_t HeadlessTree::unsupported_query() {
    note("unsupported_query");
    return 0;
}

bool HeadlessTree::supports_feature() {
    note("supports_feature");
    return true;
}

std::vector<AnyValue> HeadlessTree::empty_list() {
    note("empty_list");
    return {};
}

std::uint32_t HeadlessTree::unsupported_query_2() {
    note("unsupported_query_2");
    return 0;
}

std::uint8_t HeadlessTree::constant_128() {
    note("constant_128");
    return 2;
}

void HeadlessTree::noop_132() { note("noop_132"); }
void HeadlessTree::noop_133() { note("noop_133"); }

bool HeadlessTree::native_back() {
    note("native_back");
    return false;
}

void HeadlessTree::note_current_route(std::string route) {
    note("note_current_route");
    m_record->noted_routes.push_back(std::move(route));
}

SupportLevel HeadlessTree::capability_level() {
    note("capability_level");
    return SupportLevel::Unsupported;
}

std::optional<AnyValue> HeadlessTree::native_pointer() {
    note("native_pointer");
    return std::nullopt;
}

std::optional<AnyValue> HeadlessTree::window_native(NodeId) {
    note("window_native");
    return std::nullopt;
}

void HeadlessTree::noop_115() { note("noop_115"); }
void HeadlessTree::noop_119() { note("noop_119"); }
void HeadlessTree::noop_148() { note("noop_148"); }
void HeadlessTree::noop_149() { note("noop_149"); }

std::uint32_t HeadlessTree::constant_150() {
    note("constant_150");
    return 0;
}

std::uint32_t HeadlessTree::constant_151() {
    note("constant_151");
    return 0;
}

bool HeadlessTree::constant_152() {
    note("constant_152");
    return true;
}

} // namespace kuv::testing
