// Window capture; the native image store and text measurement are not
// built yet: their requests are dropped.
#include "../draw/widget_capture.hpp"

#include <kuv/toolkit-gtk/native_tree.hpp>

namespace kuv::gtk {

std::expected<Png, std::string> NativeTree::capture_window() { return capture_root_window(); }

std::expected<Png, std::string> NativeTree::capture_root_window() {
    const Node* root = m_nodes.windows().empty() ? nullptr : live(m_nodes.windows().front());
    GtkNative* native = root && root->widget ? gtk_widget_get_native(root->widget.get()) : nullptr;
    if (!native) return std::unexpected("no window");
    return draw::capture_png(GTK_WIDGET(native));
}

std::expected<Png, std::string> NativeTree::capture_dialog(NodeId) { return std::unexpected("window is gone"); }

AnyValue NativeTree::capture_after_paint(std::optional<NodeId>, std::uint64_t) { return {}; }

SupportLevel NativeTree::snapshot_supported() { return SupportLevel::Unsupported; }

bool NativeTree::transitions_settled() { return lists_settled(); }

void NativeTree::decode_image(std::uint64_t, std::uint64_t, std::vector<std::uint8_t>) {}

std::optional<AnyValue> NativeTree::image_info(std::uint64_t) { return std::nullopt; }

void NativeTree::encode_image(std::uint64_t, std::uint64_t, AnyValue) {}

std::vector<std::uint8_t> NativeTree::encode_formats() { return {}; }

void NativeTree::release_image(std::uint64_t) {}

void NativeTree::render_image(std::uint64_t, std::uint64_t, AnyValue, double, double, double) {}

void NativeTree::export_pdf(std::uint64_t, AnyValue, AnyValue) {}

std::vector<std::string> NativeTree::font_families() { return {}; }

AnyValue NativeTree::text_metrics(AnyValue, std::string) { return {}; }

} // namespace kuv::gtk
