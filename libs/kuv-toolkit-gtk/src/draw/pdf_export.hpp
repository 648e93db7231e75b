// Drawings written as one PDF document in memory, a page per drawing, drawn
// by the canvas replay.
#pragma once

#include <kuv/image/pdf_pages.hpp>

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace kuv::gtk::draw {

// The document's bytes, or cairo's text for the first step that failed
// (the pages after it are not drawn). Without pages nothing is drawn on a
// surface of 1 × 1 point.
std::expected<std::vector<std::uint8_t>, std::string> export_pdf(std::span<const PdfPage> pages,
                                                                 const PdfMetadata& metadata);

} // namespace kuv::gtk::draw
