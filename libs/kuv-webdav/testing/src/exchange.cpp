/*
 * Makes a blocking call out of a transport that reports by events. The sink gathers status,
 * headers and body in a shared state and grants one further event after each, while the caller
 * sleeps on a condition variable until the end, a failure or the timeout.
 */
#include <kuv/webdav/testing/exchange.hpp>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace kuv::webdav::testing {

std::optional<Reply> exchange(http::Transport& transport, std::string method, std::string url, http::Headers headers,
                              std::string body) {
    struct State {
        std::mutex mutex;
        std::condition_variable done_signal;
        Reply reply;
        bool done = false;
        bool failed = false;
        std::shared_ptr<http::TransferHandle> handle;
    };
    // Shared with the sink, so an event that comes after the caller has timed out and returned
    // still finds a living state.
    auto state = std::make_shared<State>();
    http::PreparedRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers = std::move(headers);
    if (!body.empty())
        request.body = http::prepared::SharedBytes{std::make_shared<const http::Bytes>(body.begin(), body.end())};
    request.connect_timeout = std::chrono::seconds(10);
    auto sink = std::make_shared<const std::function<void(http::TransportEvent)>>([state](http::TransportEvent event) {
        std::shared_ptr<http::TransferHandle> grant;
        {
            std::lock_guard lock(state->mutex);
            if (auto* head = std::get_if<http::event::Head>(&event)) {
                state->reply.status = head->status;
                state->reply.headers = head->headers;
                grant = state->handle;
            } else if (auto* chunk = std::get_if<http::event::Chunk>(&event)) {
                state->reply.body.append(chunk->bytes.begin(), chunk->bytes.end());
                grant = state->handle;
            } else if (std::holds_alternative<http::event::End>(event) ||
                       std::holds_alternative<http::event::Failed>(event)) {
                state->failed = std::holds_alternative<http::event::Failed>(event);
                state->done = true;
                state->done_signal.notify_all();
            }
        }
        // Granted after the lock is released, so a transport that calls the sink from inside
        // grant() would not lock the mutex twice.
        if (grant) grant->grant(1);
    });
    auto handle = transport.start(std::move(request), sink);
    {
        std::unique_lock lock(state->mutex);
        // Stored before the first grant, so the sink has a handle to grant with when the event it
        // allows arrives.
        state->handle = handle;
    }
    handle->grant(1);
    std::unique_lock lock(state->mutex);
    // The predicate also covers an answer that ended before the wait began, whose notification
    // nobody heard.
    if (!state->done_signal.wait_for(lock, std::chrono::seconds(30), [&] { return state->done; })) return std::nullopt;
    if (state->failed) return std::nullopt;
    return state->reply;
}

}  // namespace kuv::webdav::testing
