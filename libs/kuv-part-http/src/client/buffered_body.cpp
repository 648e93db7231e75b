/*
 * Collects a whole body into one byte vector and fails once it would pass the limit. Each poll
 * drains the stream until it is pending, failed or at its end, and bytes gathered so far stay in
 * the object between polls.
 */
#include <kuv/part-http/buffered_body.hpp>

namespace kuv::http {

BufferedBody::BufferedBody(BodyStream body, std::uint64_t limit, std::optional<std::uint64_t> declared_length)
    : m_body(std::move(body)), m_limit(limit), m_declared_length(declared_length) {}

// Gives the caller the error and keeps no partial body.
std::optional<std::expected<Bytes, Error>> BufferedBody::fail(Error error) {
    m_body = BodyStream();  // cancels the transfer
    m_bytes.clear();
    return std::unexpected(std::move(error));
}

// An empty optional means not ready yet, and the waker has then been left with the stream.
std::optional<std::expected<Bytes, Error>> BufferedBody::poll(const async::Waker& waker) {
    // A declared length over the limit fails before a single chunk is read. An absent length
    // counts as zero here and leaves the check to the loop.
    if (m_declared_length.value_or(0) > m_limit) return fail(error::BodyTooLarge{m_limit});
    for (;;) {
        auto event = m_body.poll_chunk(waker);
        if (auto* chunk = std::get_if<body_event::Chunk>(&event)) {
            // Written as a subtraction so that it can't overflow. The collected size never exceeds
            // the limit, so the difference can't wrap: with a limit of 10 and 8 bytes held, a
            // chunk of 2 fits and one of 3 fails.
            if (chunk->bytes.size() > m_limit - m_bytes.size()) return fail(error::BodyTooLarge{m_limit});
            // The first chunk is taken whole: a body of one chunk is never copied.
            if (m_bytes.empty()) m_bytes = std::move(chunk->bytes);
            else m_bytes.insert(m_bytes.end(), chunk->bytes.begin(), chunk->bytes.end());
        } else if (std::holds_alternative<body_event::Pending>(event)) {
            return std::nullopt;
        } else if (auto* failed = std::get_if<body_event::Failed>(&event)) {
            return fail(std::move(failed->error));
        } else {
            return std::exchange(m_bytes, {});
        }
    }
}

}  // namespace kuv::http
