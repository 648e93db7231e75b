/*
 * Answers the capture, image and font calls without a display: each notes its name in the tree's
 * record, then returns at once with a fixed failure, an empty result or nothing. Image and PDF
 * requests end with the note, and their arguments are dropped. Two calls use the record further:
 * encode_formats answers from it, and release_image adds to it.
 */
#include <kuv/tree/testing/headless_tree.hpp>

namespace kuv::testing {

std::expected<Png, std::string> HeadlessTree::capture_window() { note("capture_window"); return std::unexpected("no window"); }

std::expected<Png, std::string> HeadlessTree::capture_root_window() { note("capture_root_window"); return std::unexpected("no window"); }

std::expected<Png, std::string> HeadlessTree::capture_dialog(NodeId) { note("capture_dialog"); return std::unexpected("window is gone"); }

AnyValue HeadlessTree::capture_after_paint(std::optional<NodeId>, std::uint64_t) { note("capture_after_paint"); return {}; }

// Nothing is painted here.
std::optional<std::uint32_t> HeadlessTree::painted_frames(std::optional<NodeId>) { note("painted_frames"); return std::nullopt; }

SupportLevel HeadlessTree::snapshot_supported() { note("snapshot_supported"); return SupportLevel::Unsupported; }

// True, so that a caller waiting for transitions to end is not held up.
bool HeadlessTree::transitions_settled() { note("transitions_settled"); return true; }

void HeadlessTree::decode_image(std::uint64_t, std::uint64_t, std::vector<std::uint8_t>) { note("decode_image"); }

std::optional<ImageDescriptor> HeadlessTree::image_info(std::uint64_t) { note("image_info"); return std::nullopt; }

void HeadlessTree::encode_image(std::uint64_t, std::uint64_t, EncodeOptions) { note("encode_image"); }

// Returns a copy of the list in the record, so a test picks the answer by filling canvas_formats
// beforehand.
std::vector<std::uint8_t> HeadlessTree::encode_formats() { note("encode_formats"); return m_record->canvas_formats; }

// Ids are appended unchecked, so releasing one image twice leaves two entries.
void HeadlessTree::release_image(std::uint64_t image) { note("release_image"); m_record->released_images.push_back(image); }

void HeadlessTree::render_image(std::uint64_t, std::uint64_t, AnyValue, double, double, double) { note("render_image"); }

void HeadlessTree::export_pdf(std::uint64_t, std::vector<PdfPage>, PdfMetadata) { note("export_pdf"); }

std::vector<std::string> HeadlessTree::font_families() { note("font_families"); return {}; }

// Without a text system every text measures nothing.
TextMetrics HeadlessTree::text_metrics(const TextStyle&, std::string) { note("text_metrics"); return {}; }

} // namespace kuv::testing
