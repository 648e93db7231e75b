/*
 * Collects a whole response by polling in two stages, first the head, then the body up to a limit.
 * Each stage's member is reset when it completes, so the next poll resumes at the right place.
 */
#include <kuv/part-http/client.hpp>
#include <kuv/part-http/fetch.hpp>

namespace kuv::http {

// The method has to be read before send takes the request, so m_bodiless must be declared ahead of
// m_head.
Fetch::Fetch(const Client& client, Request request, std::uint64_t body_limit)
    : m_bodiless(request.method == Method::Head), m_limit(body_limit), m_head(client.send(std::move(request))) {}

std::optional<FetchResult> Fetch::poll(const async::Waker& waker) {
    if (m_head) {
        auto head = m_head->poll(waker);
        if (!head) return std::nullopt;
        m_head.reset();
        if (!*head) return std::unexpected(std::move(head->error()));
        Response& response = **head;
        // These responses have no body even if they state a length, so that length is not passed
        // on as an expectation.
        const bool bodiless = m_bodiless || response.status == 204 || response.status == 304;
        m_body.emplace(std::move(response.body), m_limit, bodiless ? std::nullopt : response.content_length);
        m_response.emplace(std::move(response));
    }
    // Reached when polled again after a result or an error was returned.
    if (!m_body) return std::unexpected(Error(error::Cancelled{}));
    auto body = m_body->poll(waker);
    if (!body) return std::nullopt;
    m_body.reset();
    if (!*body) return std::unexpected(std::move(body->error()));
    return FetchedResponse{std::move(*std::exchange(m_response, std::nullopt)), std::move(**body)};
}

async::Awaitable<FetchResult> Client::fetch(Request request, std::uint64_t body_limit) const {
    return std::make_unique<Fetch>(*this, std::move(request), body_limit);
}

}  // namespace kuv::http
