/*
 * Reports the sizes of request bodies and WebSocket messages, giving 0 for alternatives that are
 * not matched here.
 */
#include <kuv/part-http/transport.hpp>

namespace kuv::http {

std::uint64_t PreparedRequest::body_length() const {
    if (const auto* shared = std::get_if<prepared::SharedBytes>(&body)) return shared->bytes ? shared->bytes->size() : 0;
    // A reader without a known total also gives 0, so 0 does not prove an empty body.
    if (const auto* reader = std::get_if<prepared::Reader>(&body)) return reader->total.value_or(0);
    if (const auto* file = std::get_if<prepared::File>(&body)) return file->length;
    return 0;
}

std::uint64_t payload_length(const WebSocketMessage& message) {
    if (const auto* text = std::get_if<ws::Text>(&message)) return text->text.size();
    if (const auto* binary = std::get_if<ws::Binary>(&message)) return binary->bytes.size();
    return 0;
}

}  // namespace kuv::http
