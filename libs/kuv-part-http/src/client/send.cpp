// Dispatch of one request: the exchange, its overall time-out, the first transfer.
#include <kuv/part-http/client.hpp>

#include "client/exchange.hpp"

namespace kuv::http {

namespace {

// The configuration asks for something the transport cannot do.
bool lacks_capability(const Client& client) {
    const auto& capabilities = client.capabilities();
    // A redirect callback needs the transport's reports only when redirects are followed; under
    // another policy the missing capability is no obstacle.
    if (client.redirect_callback() && !capabilities.has(TransportCapabilities::reports_redirects) &&
        client.redirect_policy().kind == RedirectPolicy::Kind::Follow)
        return true;
    if ((!client.key_pins().empty() || client.trust_callback()) && !capabilities.has(TransportCapabilities::reports_peer))
        return true;
    return client.transport_config().client_identity && !capabilities.has(TransportCapabilities::client_identity);
}

// Completes the future's slot once, with the error or with a Response. The Response's body stream
// takes the exchange, which keeps it alive while the body is read.
HeadCallback fill_slot(async::OneshotCompleter<ResponseResult> completer) {
    return [completer = std::move(completer)](std::expected<event::Head, Error> head, std::shared_ptr<Exchange> exchange) mutable {
        if (!head) return std::move(completer)(std::unexpected(std::move(head.error())));
        std::move(completer)(Response{head->status, std::move(head->headers), head->content_length, std::move(head->url),
                                      BodyStream(std::move(exchange))});
    };
}

void arm_timeout(const std::shared_ptr<Exchange>& exchange, std::chrono::nanoseconds timeout) {
    // Held weakly, so a pending timer does not keep a dropped exchange alive; if it is gone,
    // expiry does nothing.
    auto expire = [weak = std::weak_ptr<Exchange>(exchange)] {
        if (auto exchange = weak.lock()) fail_exchange(exchange, error::Timeout{});
    };
    // A clock set on the client replaces the global timers, and no timer id is kept in that case.
    if (const auto& clock = exchange->client->clock()) return clock->schedule(timeout, std::move(expire));
    const auto id = timers::register_timer(timeout, std::move(expire));
    std::lock_guard lock(exchange->mutex);
    // The timer runs from registration on, so the exchange may already have finished before its id
    // is stored. Checking the state under the mutex settles it: cancel the timer now, or leave the
    // id with the exchange.
    if (exchange->state == ExchangeState::Finished) {
        timers::cancel(id);
    } else {
        exchange->timer = id;
    }
}

}  // namespace

ResponseFuture Client::send(Request request) const {
    auto resolved = resolve_for_request(request);
    const auto timeout = request.deadline ? request.deadline : resolved->request_timeout();
    // Worked out before the resolved client is moved into the exchange.
    const bool unsupported = lacks_capability(*resolved);
    auto [slot, completer] = async::make_oneshot<ResponseResult>();
    auto exchange = std::make_shared<Exchange>(std::move(resolved), std::move(request), fill_slot(std::move(completer)));
    ResponseFuture future(exchange, std::move(slot));
    if (unsupported) {
        // The failure reaches the caller through the future, like any other error, and no transfer
        // is started.
        fail_exchange(exchange, error::Unsupported{});
        return future;
    }
    // Armed before the transfer starts, so the time-out covers the whole exchange. The request's
    // deadline wins over the client's default.
    if (timeout) arm_timeout(exchange, *timeout);
    start_transfer(exchange);
    return future;
}

}  // namespace kuv::http
