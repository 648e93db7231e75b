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

// Whether the text holds CR, LF or NUL, which would end a header line early.
bool breaks_a_line(std::string_view text);

// Backslashes doubled, then double quotes escaped with a backslash.
std::string escape_form_value(std::string_view text);

// 1 to 70 characters of RFC 2046's boundary alphabet (letters, digits, space
// and '()+_,-./:=?), the last not a space.
bool is_valid_boundary(std::string_view boundary);
// A fresh random boundary, for a body that was given none.
std::string make_boundary();
// The boundary as the value of the Content-Type parameter: quoted when it
// holds characters a token may not.
std::string boundary_parameter(std::string_view boundary);

}  // namespace kuv::http
