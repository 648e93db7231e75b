// A multipart/form-data body as one stream of known length: per part a short
// header, the content (bytes, or a file opened now and read on demand) and a
// line break; then the final delimiter.
#pragma once

#include <kuv/part-http/error.hpp>
#include <kuv/part-http/request.hpp>

#include <expected>
#include <memory>

namespace kuv::http {

struct MultipartStream {
    std::unique_ptr<ByteSource> reader;
    std::uint64_t length = 0;
};

// Fails with `Io` when a part file cannot be opened, or when a name, filename
// or content type holds CR, LF or NUL (it would break out of the part header).
std::expected<MultipartStream, Error> open_multipart(const body::Multipart& body);

// Backslashes doubled, then double quotes escaped with a backslash.
std::string escape_form_value(std::string_view text);

}  // namespace kuv::http
