// The capture role of the installed UI tree: pictures of windows and
// dialogs, the native image store with its decode, encode, render and PDF
// export requests (whose results come back as events, kuv/image/
// image_requests.hpp), and text measurement. The rules of every tree role are
// in kuv/core/node_tree.hpp.
#pragma once

#include <kuv/base/any_value.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/core/tree_types.hpp>
#include <kuv/image/encode_options.hpp>
#include <kuv/image/image_descriptor.hpp>
#include <kuv/image/pdf_pages.hpp>
#include <kuv/image/readout.hpp>
#include <kuv/image/text_metrics.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace kuv {

using Png = std::vector<std::uint8_t>;

class CaptureTree {
public:
    virtual ~CaptureTree() = default;

    // Pictures: of the main content ("no window" without one), of its
    // toplevel window, of a dialog or the main window ("window is gone" when
    // the node owns no native view), and after a window's next paint.
    virtual std::expected<Png, std::string> capture_window() = 0;
    virtual std::expected<Png, std::string> capture_root_window() = 0;
    virtual std::expected<Png, std::string> capture_dialog(NodeId node) = 0;
    virtual AnyValue capture_after_paint(std::optional<NodeId> window, std::uint64_t capture) = 0;
    // How many frames the window (none: the main window) has painted, the
    // revision a capture shows, wrapping at 2^32; none where the tree counts
    // no painted frames or the window paints none yet.
    virtual std::optional<std::uint32_t> painted_frames(std::optional<NodeId> window) = 0;
    virtual SupportLevel snapshot_supported() = 0;
    virtual bool transitions_settled() = 0;

    // What is on screen for the node, from its widget and those of the
    // nodes above it (parent links); none for a stale key.
    virtual std::optional<DisplayedState> presentation_state(NodeId node) = 0;
    // Every node with an element identifier, a widget and a value read back
    // from the widget (`NodeTree::read_native_value`), in slot order.
    virtual std::vector<AuditRecord> snapshot_elements() = 0;
    // What the tree recorded of the node (`AuditState`); none for a stale key.
    virtual std::optional<AuditState> accessibility_state(NodeId node) = 0;

    // The native image store, keyed by image keys the caller chooses.
    virtual void decode_image(std::uint64_t request, std::uint64_t image, std::vector<std::uint8_t> bytes) = 0;
    virtual std::optional<ImageDescriptor> image_info(std::uint64_t image) = 0;
    virtual void encode_image(std::uint64_t request, std::uint64_t image, EncodeOptions options) = 0;
    // The format codes `encode_image` writes.
    virtual std::vector<std::uint8_t> encode_formats() = 0;
    virtual void release_image(std::uint64_t image) = 0;
    virtual void render_image(std::uint64_t request, std::uint64_t image, AnyValue operations, double width,
                              double height, double scale) = 0;
    virtual void export_pdf(std::uint64_t request, std::vector<PdfPage> pages, PdfMetadata metadata) = 0;

    // Text: the names of the font families, in the text system's order.
    virtual std::vector<std::string> font_families() = 0;
    virtual TextMetrics text_metrics(const TextStyle& style, std::string text) = 0;
};

} // namespace kuv
