// Any text the reader accepts can be written back, and the written text reads
// back to the same document and the same bytes.
#include <ostrel/model/document.hpp>

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = ostrel::Document::parse(text);
    if (!parsed) return 0;
    auto document = ostrel::Document::from_json(parsed->id, text);
    if (!document) return 0;
    auto written = document->to_json();
    if (!written) std::abort();
    auto again = ostrel::Document::from_json(document->id, *written);
    if (!again || *again != *document || again->to_json() != written) std::abort();
    return 0;
}
