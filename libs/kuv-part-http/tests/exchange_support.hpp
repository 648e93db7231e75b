// Test support for exchanges: a transport whose transfers the test drives by
// hand, and a waker that counts its calls.
#pragma once

#include <kuv/part-http/client.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kuv::http::testing {

class HandTransfer final : public TransferHandle {
public:
    HandTransfer(PreparedRequest request, EventSink sink) : request(std::move(request)), sink(std::move(sink)) {}
    void grant(std::uint32_t count) override { granted += count; }
    void answer_prompt(QueryReply reply, std::uint64_t token) override { replies.emplace_back(std::move(reply), token); }
    // Like a real transport, the sink goes with the end of the transfer.
    void cancel() override {
        cancelled = true;
        sink.reset();
    }

    void send(TransportEvent event) {
        const bool last = std::holds_alternative<event::End>(event) || std::holds_alternative<event::Failed>(event);
        if (auto keep = last ? std::exchange(sink, nullptr) : sink) (*keep)(std::move(event));
    }
    void head(std::uint16_t status, Headers headers = {}) {
        send(event::Head{status, std::move(headers), request.url, std::nullopt});
    }

    PreparedRequest request;
    EventSink sink;
    std::uint32_t granted = 0;
    bool cancelled = false;
    std::vector<std::pair<QueryReply, std::uint64_t>> replies;
};

// Follows redirects itself like both built-in transports report them.
class HandTransport final : public Transport {
public:
    NetworkStatus network_status() override { return {}; }
    TransportCapabilities capabilities() override {
        TransportCapabilities capabilities;
        for (const std::size_t flag : {0, 1, 2, 3}) capabilities.flags[flag] = 1;
        if (reports_peer) capabilities.flags[TransportCapabilities::reports_peer] = 1;
        return capabilities;
    }
    std::shared_ptr<TransferHandle> start(PreparedRequest request, EventSink sink) override {
        transfers.push_back(std::make_shared<HandTransfer>(std::move(request), std::move(sink)));
        return transfers.back();
    }
    std::shared_ptr<WebSocketHandle> open_websocket(PreparedRequest, WebSocketSink) override { return nullptr; }

    HandTransfer& last() { return *transfers.back(); }

    std::vector<std::shared_ptr<HandTransfer>> transfers;
    bool reports_peer = false;
};

struct CountingWaker {
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    async::Waker waker() const {
        return async::Waker([calls = calls] { ++*calls; });
    }
};

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }
inline std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The head a future holds by now; fails the test when it is still pending.
inline ResponseResult ready(ResponseFuture& future) {
    auto result = future.poll(async::Waker());
    if (!result) {
        ADD_FAILURE() << "the response is still pending";
        return std::unexpected(Error(error::Io{"pending"}));
    }
    return std::move(*result);
}

}  // namespace kuv::http::testing
