// The one run every reactive property of a piece follows: compute the value
// tracked, compare it with the value last handed to the tree, and only on a
// change hand it over untracked (the tree access pumps the UI events) and
// remember it. A NaN never equals anything, so it is sent on every run.
//
//   property_effect<std::string>([=] { return title.get(); }, mounted_title,
//                                [node](const std::string& text) { send_text(node, text); });
#pragma once

#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/tracking.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace kuv {

// `last_sent` is the value the node got at mount, or none when the first run
// must send.
template <class T>
Effect property_effect(std::function<T()> compute, std::optional<T> last_sent,
                       std::function<void(const T&)> send, std::uint8_t priority = 0) {
    struct State {
        std::function<T()> compute;
        std::optional<T> last_sent;
        std::function<void(const T&)> send;
    };
    auto state = std::make_shared<State>(State{std::move(compute), std::move(last_sent), std::move(send)});
    return create_effect(
        [state] {
            T value = state->compute();
            if (state->last_sent && *state->last_sent == value) return;
            untracked([&] { state->send(value); });
            state->last_sent = std::move(value);
        },
        priority);
}

} // namespace kuv
