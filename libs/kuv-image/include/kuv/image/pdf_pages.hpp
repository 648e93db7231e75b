// What a PDF export is made of: pages, each a drawing of the canvas display
// list on a page of its own size in points, and the document's title and
// author.
#pragma once

#include <kuv/spec/display_list.hpp>

#include <optional>
#include <string>

namespace kuv {

struct PdfPage {
    canvas::DisplayList content;
    double width = 0;
    double height = 0;
    friend bool operator==(const PdfPage&, const PdfPage&) = default;
};

struct PdfMetadata {
    std::optional<std::string> title{};
    std::optional<std::string> author{};
    friend bool operator==(const PdfMetadata&, const PdfMetadata&) = default;
};

} // namespace kuv
