// What the handles of one `DavClient` share.
#pragma once

#include <kuv/async/load_window.hpp>
#include <kuv/webdav/dav_client.hpp>

#include <atomic>
#include <mutex>

namespace kuv::webdav {

struct DavClient::State {
    Endpoint endpoint;
    DavAuth auth;
    TransferPolicy policy;
    std::shared_ptr<const http::Client> http;
    std::shared_ptr<http::Clock> clock;
    MultiStatusLimits limits;
    mutable std::mutex network_mutex;
    NetworkState network_state = NetworkState::Available;
    mutable std::atomic<std::uint64_t> sequence{0};
    // Shared by every request of the client, so all of them back off together.
    std::shared_ptr<async::LoadWindow> load_window;

    static std::expected<void, DavError> check(const State& state) {
        std::lock_guard lock(state.network_mutex);
        return webdav::check_network(state.network_state, state.policy);
    }
};

}  // namespace kuv::webdav
