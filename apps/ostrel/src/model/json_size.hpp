// The size rule of the JSON form, which validation applies so that the writer
// never produces a text that the reader would refuse unread.
#pragma once

#include <ostrel/model/document.hpp>

namespace ostrel::detail {

// Whether the document's JSON text would be longer than max_json_bytes.
bool json_text_too_large(const Document& document);

} // namespace ostrel::detail
