/*
 * Replays drawings through cairo into a PDF stream that grows a byte vector in memory. One surface
 * lives for the whole call; each page sets its size, gets a context of its own, is drawn and is
 * then shown. Cairo records errors in the surface and the context, so the status is read between
 * steps and the first failure ends the export.
 */
#include "pdf_export.hpp"

#include "../canvas/vector_replay.hpp"
#include "../images/decoded_images.hpp"

#include <cairo-pdf.h>

#include <memory>

namespace kuv::gtk::draw {
namespace {

// Shadows and other masks are rasterised at four pixels per point, sharp
// enough for print.
constexpr double kPdfRasterScale = 4.0;

// Cairo calls this from C code, so no exception may leave it: a failed insert becomes a write
// error, which cairo then reports through the surface's status.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) noexcept {
    auto* document = static_cast<std::vector<std::uint8_t>*>(closure);
    try {
        document->insert(document->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
    } catch (...) {
        return CAIRO_STATUS_WRITE_ERROR;
    }
}

std::unexpected<std::string> failure(cairo_status_t status) { return std::unexpected(std::string(cairo_status_to_string(status))); }

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

} // namespace

std::expected<std::vector<std::uint8_t>, std::string> export_pdf(std::span<const PdfPage> pages,
                                                                 const PdfMetadata& metadata) {
    std::vector<std::uint8_t> document;
    const double first_width = pages.empty() ? 1 : pages.front().width;
    const double first_height = pages.empty() ? 1 : pages.front().height;
    // The stream keeps the address of document, which is declared before the surface and so
    // outlives it, also when an early return destroys an unfinished surface.
    const Surface surface(cairo_pdf_surface_create_for_stream(&append_bytes, &document, first_width, first_height),
                          &cairo_surface_destroy);
    if (const cairo_status_t status = cairo_surface_status(surface.get()); status != CAIRO_STATUS_SUCCESS)
        return failure(status);
    if (metadata.title) cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, metadata.title->c_str());
    if (metadata.author)
        cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_AUTHOR, metadata.author->c_str());
    if (const cairo_status_t status = cairo_surface_status(surface.get()); status != CAIRO_STATUS_SUCCESS)
        return failure(status);

    for (const PdfPage& page : pages) {
        // The size holds for the page about to be drawn, so it has to be set before anything is
        // drawn on that page.
        cairo_pdf_surface_set_size(surface.get(), page.width, page.height);
        if (const cairo_status_t status = cairo_surface_status(surface.get()); status != CAIRO_STATUS_SUCCESS)
            return failure(status);
        const Context cr(cairo_create(surface.get()), &cairo_destroy);
        if (const cairo_status_t status = cairo_status(cr.get()); status != CAIRO_STATUS_SUCCESS) return failure(status);
        vector::draw(cr.get(), page.content.words, page.content.texts, kPdfRasterScale, &images::decoded_pixbuf);
        cairo_show_page(cr.get());
        if (const cairo_status_t status = cairo_status(cr.get()); status != CAIRO_STATUS_SUCCESS) return failure(status);
    }
    // Finishing writes out what cairo still holds, the end of the PDF included. The bytes are
    // complete only after it, and the surface's destructor has nothing left to add once document
    // is returned.
    cairo_surface_finish(surface.get());
    if (const cairo_status_t status = cairo_surface_status(surface.get()); status != CAIRO_STATUS_SUCCESS)
        return failure(status);
    return document;
}

} // namespace kuv::gtk::draw
