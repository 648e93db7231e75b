/*
 * Streams a GET body into a caller's sink without holding the whole of it in memory. `download`
 * checks the network and returns a `Download`, whose polls first settle the response head and then
 * pass chunks on one by one. The size limit is applied to the declared length and again to the
 * bytes that really arrive. A failure can come after some chunks were written, so the sink may
 * hold a partial file when the result is an error.
 */
#include "dav_client_state.hpp"

#include <kuv/webdav/status_check.hpp>

#include <charconv>

namespace kuv::webdav {
namespace {

// An optional "+" and decimal digits that fit 64 bits; anything else is none.
std::optional<std::uint64_t> parse_length(std::string_view text) {
    // `from_chars` does not accept a leading plus, so it is removed by hand. A number above
    // 18446744073709551615 makes it report an error, and the length is then none.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

class Download final : public async::Pollable<DavResult<void>> {
public:
    Download(http::ResponseFuture head, DavSink& sink, std::uint64_t max_bytes)
        : m_head(std::move(head)), m_sink(sink), m_max_bytes(max_bytes) {}

    std::optional<DavResult<void>> poll(const async::Waker& waker) override {
        if (m_head) {
            auto head = m_head->poll(waker);
            if (!head) return std::nullopt;
            // Clearing the head makes later polls go straight to the body and keeps a finished
            // future from being polled again.
            m_head.reset();
            if (!*head) return fail(dav_error::Transport{std::move(head->error()), DavOutcome::NotSent});
            if (auto refused = accept_head(**head)) return fail(std::move(*refused));
            m_body = std::move(**head).into_body();
        }
        // Chunks are drained until the body reports `Pending`; that last poll is the one that
        // leaves the waker to be woken.
        for (;;) {
            auto event = m_body.poll_chunk(waker);
            if (std::holds_alternative<http::body_event::Pending>(event)) return std::nullopt;
            if (auto* failure = std::get_if<http::body_event::Failed>(&event))
                return fail(dav_error::Transport{std::move(failure->error), DavOutcome::NotSent});
            if (std::holds_alternative<http::body_event::EndOfStream>(event)) {
                // A body that ends early or runs long is a protocol error: with 100 bytes declared
                // and 60 received, the download fails although the stream ended normally. Without
                // a declared length there is nothing to compare.
                if (m_declared && *m_declared != m_received) return fail(dav_error::Protocol{});
                return DavResult<void>();
            }
            const auto& bytes = std::get<http::body_event::Chunk>(event).bytes;
            // `m_received` never exceeds `m_max_bytes`, so the subtraction cannot wrap. With a
            // limit of 100 and 90 received, a chunk of 11 is refused before any of it is written.
            if (bytes.size() > m_max_bytes - m_received) return fail(dav_error::Limit{});
            m_received += bytes.size();
            if (auto written = m_sink.write_all(bytes); !written) return fail(dav_error::LocalIo{written.error()});
        }
    }

private:
    // Returns the reason to refuse, or none to go on. A declared length above the limit is refused
    // before any of the body is read.
    std::optional<DavError> accept_head(const http::Response& head) {
        if (head.status != 200) return check_status(head, {200}, DavOutcome::NotSent).error();
        if (auto length = head.header("Content-Length")) {
            m_declared = parse_length(*length);
            if (!m_declared) return DavError(dav_error::Protocol{});
            if (*m_declared > m_max_bytes) return DavError(dav_error::Limit{});
        }
        return std::nullopt;
    }

    // Releasing the body abandons a transfer that did not reach its end.
    DavResult<void> fail(DavError error) {
        m_body = http::BodyStream();
        return std::unexpected(std::move(error));
    }

    std::optional<http::ResponseFuture> m_head;
    http::BodyStream m_body;
    // Held by reference: the sink must outlive the operation.
    DavSink& m_sink;
    std::uint64_t m_max_bytes;
    std::uint64_t m_received = 0;
    std::optional<std::uint64_t> m_declared;
};

}  // namespace

// Does not pass through `execute`, so a download is neither retried nor counted in the load
// window, and the network state is checked once, here.
DavOp<void> DavClient::download(std::string path, DavSink& sink, std::uint64_t max_bytes) const {
    if (auto network = check_network(); !network)
        return async::ready(DavResult<void>(std::unexpected(network.error())));
    return std::make_unique<Download>(m_state->http->send(request(http::Method::Get, path)), sink, max_bytes);
}

}  // namespace kuv::webdav
