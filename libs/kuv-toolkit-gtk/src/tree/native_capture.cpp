// Window capture, the image store with decoding, encoding and rendering,
// PDF export, and text measurement.
#include "../draw/dialog_capture.hpp"
#include "../draw/paint_checkpoint.hpp"
#include "../draw/pdf_export.hpp"
#include "../draw/widget_capture.hpp"
#include "../frame/widget_animations.hpp"
#include "../images/decoded_images.hpp"
#include "../images/image_encoding.hpp"
#include "../images/image_rendering.hpp"
#include "../scroll/scroll_glide.hpp"
#include "../text/text_metrics.hpp"

#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>

#include <cmath>

namespace kuv::gtk {

// The main window's content root as the user sees it, without the title
// bar above it.
std::expected<Png, std::string> NativeTree::capture_window() {
    GtkWidget* root = main_root_widget();
    if (!root) return std::unexpected("no window");
    // A root widget can exist before it sits in a window, and then there is no surface to capture
    // from.
    if (!gtk_widget_get_native(root)) return std::unexpected("no window root");
    return draw::capture_in_window(root);
}

std::expected<Png, std::string> NativeTree::capture_root_window() {
    GtkWidget* root = main_root_widget();
    if (!root) return std::unexpected("no window");
    GtkNative* native = gtk_widget_get_native(root);
    if (!native) return std::unexpected("no window root");
    // Captures the widget that owns the surface rather than the content root, so what the window
    // draws around the root is in the picture too.
    return draw::capture_png(GTK_WIDGET(native));
}

// The first entry of the window list counts as the main window. Null covers three cases alike: no
// window yet, a node already gone and a node without a widget.
GtkWidget* NativeTree::main_root_widget() const {
    const Node* root = m_nodes.windows().empty() ? nullptr : live(m_nodes.windows().front());
    return root && root->widget ? root->widget.get() : nullptr;
}

// The main window's root answers for the main window; another node owning
// a widget is a dialog's or a window's content.
std::expected<Png, std::string> NativeTree::capture_dialog(NodeId window) {
    if (!m_nodes.windows().empty() && window == m_nodes.windows().front()) return capture_window();
    const Node* node = live(window);
    // A node that is gone and a live one without a widget get the same answer.
    if (!node || !node->widget) return std::unexpected("window is gone");
    return draw::capture_dialog(node->widget.get());
}

// Has three outcomes: an error text, a widget, or an empty optional when there is no widget to
// paint yet. No window given means the main one, as does naming the main window's node.
std::expected<std::optional<GtkWidget*>, std::string> NativeTree::painting_widget(std::optional<NodeId> window) {
    const auto& windows = m_nodes.windows();
    if (!window || (!windows.empty() && *window == windows.front())) {
        GtkWidget* root = main_root_widget();
        if (!root) return std::unexpected("no window to capture");
        return root;
    }
    const Node* node = live(*window);
    if (!node || !node->widget) return std::unexpected("window is gone");
    return draw::paint_target(node->widget.get());
}

// The answer holds one of two types, a std::string with the error or a PaintCheckpoint, so the
// caller has to ask which one it got.
AnyValue NativeTree::capture_after_paint(std::optional<NodeId> window, std::uint64_t capture) {
    const auto widget = painting_widget(window);
    if (!widget) return AnyValue::make<std::string>(widget.error());
    // Tests the inner optional: no widget yet is no error, and the caller may ask again.
    if (!*widget) return AnyValue::make<PaintCheckpoint>(PaintCheckpoint::Pending);
    return AnyValue::make<PaintCheckpoint>(draw::paint_checkpoint(**widget, capture));
}

std::optional<std::uint32_t> NativeTree::painted_frames(std::optional<NodeId> window) {
    const auto widget = painting_widget(window);
    // An error and a widget still to come both give no count here, while capture_after_paint tells
    // them apart.
    if (!widget || !*widget) return std::nullopt;
    return draw::painted_frames(**widget);
}

SupportLevel NativeTree::snapshot_supported() { return SupportLevel::Native; }

// Lists that move to a row or wait for rows, glides and animated changes of
// widgets on screen.
bool NativeTree::transitions_settled() {
    return lists_settled() && !animations::any_running_on_screen() && !any_glide_on_screen();
}

namespace {

// The outcome byte of the image results.
constexpr std::uint8_t succeeded = 0, failed = 1;

// The event's description counts whole pixels.
ev::ImageDescription described(const ImageDescriptor& image) {
    // Converting a double outside the range of std::uint32_t is undefined, so the side is clamped
    // first: -5 becomes 0, and 99.9 is cut to 99.
    const auto pixels = [](double side) { return static_cast<std::uint32_t>(std::clamp(side, 0.0, 4294967295.0)); };
    return {pixels(image.width), pixels(image.height), image.scale, image.has_alpha};
}

} // namespace

// The outcome goes out as an event carrying the request number, on failure too, so a caller
// waiting for that number gets an answer. A failed decode reports only the outcome byte, without a
// reason.
void NativeTree::decode_image(std::uint64_t request, std::uint64_t image, std::vector<std::uint8_t> bytes) {
    const auto decoded = images::decode_into(image, bytes);
    ev::ImageDecoded result{request, decoded ? succeeded : failed, std::nullopt};
    if (decoded) result.image = described(*decoded);
    deliver_event(no_target, std::move(result));
}

std::optional<ImageDescriptor> NativeTree::image_info(std::uint64_t image) { return images::decoded_descriptor(image); }

void NativeTree::encode_image(std::uint64_t request, std::uint64_t image, EncodeOptions options) {
    const auto stored = images::stored_image(image);
    // A key with no stored image becomes an error of the same type as the encoder's, so both take
    // the one failure path below.
    const auto encoded = stored ? images::encode_image(*stored, options)
                                : std::unexpected(images::no_image_under_key);
    ev::ImageEncoded result{request, encoded ? succeeded : failed, std::nullopt, std::nullopt};
    // Either the bytes or the failure is filled, matching the outcome byte.
    if (encoded) result.bytes = *encoded;
    else result.failure = ev::Failure{encoded.error()};
    deliver_event(no_target, std::move(result));
}

std::vector<std::uint8_t> NativeTree::encode_formats() { return images::encodable_formats(); }

void NativeTree::release_image(std::uint64_t image) { images::release_decoded(image); }

// Operations that are no display list draw nothing.
void NativeTree::render_image(std::uint64_t request, std::uint64_t image, AnyValue operations, double width,
                              double height, double scale) {
    // The pointer looks into operations, which this call owns, so it stays valid until the
    // rendering is done. It is null when the value holds another type; an empty list is then
    // rendered, and the request still gets its event.
    const auto* drawing = operations.get<canvas::DisplayList>();
    const auto rendered = images::render_into(image, drawing ? *drawing : canvas::DisplayList{}, width, height, scale);
    ev::ImageRendered result{request, rendered ? succeeded : failed, std::nullopt, std::nullopt};
    if (rendered) result.image = described(*rendered);
    else result.failure = ev::Failure{rendered.error()};
    deliver_event(no_target, std::move(result));
}

void NativeTree::export_pdf(std::uint64_t request, std::vector<PdfPage> pages, PdfMetadata metadata) {
    // Not const, so that the document's bytes or the error text can be moved into the event
    // instead of copied.
    auto exported = draw::export_pdf(pages, metadata);
    // This event has no outcome byte: whether bytes or failure is filled tells how the export
    // went.
    ev::PdfExported result{request, std::nullopt, std::nullopt};
    if (exported) result.bytes = std::move(*exported);
    else result.failure = ev::Failure{std::move(exported.error())};
    deliver_event(no_target, std::move(result));
}

std::vector<std::string> NativeTree::font_families() {
    std::vector<std::string> names;
    // Keeps only the family names, in the order the text code lists them.
    for (auto& family : text::font_families()) names.push_back(std::move(family.name));
    return names;
}

TextMetrics NativeTree::text_metrics(const TextStyle& style, std::string text) {
    return text::measure_text(style, text);
}

} // namespace kuv::gtk
