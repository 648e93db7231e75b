// What the account tasks share: the scene's liveness and the keychain lookup as an awaitable.
#pragma once

#include <ostrel/scene/scene.hpp>

#include <kuv/async/flow.hpp>
#include <kuv/core/flow_task.hpp>
#include <kuv/part-keychain/keychain.hpp>
#include <kuv/reactive/owner.hpp>

#include <memory>
#include <string_view>

namespace ostrel::detail {

// Whether the scene still lives: a task resumed after its window closed
// reads nothing of it (its signals are gone) and ends.
inline bool scene_alive(const Scene& scene) { return kuv::owner_is_alive(scene.owner); }

// A keychain lookup on its own thread; a lookup that ends without a result
// fails like any other.
class KeychainWait final : public kuv::async::Pollable<kuv::keychain::KeychainResult> {
public:
    explicit KeychainWait(kuv::keychain::KeychainLookup lookup) : m_lookup(std::move(lookup)) {}

    std::optional<kuv::keychain::KeychainResult> poll(const kuv::async::Waker& waker) override {
        auto polled = m_lookup.poll(waker);
        if (auto* result = std::get_if<kuv::keychain::KeychainResult>(&polled)) return std::move(*result);
        if (std::holds_alternative<kuv::async::Pending>(polled)) return std::nullopt;
        return std::unexpected(kuv::keychain::KeychainError{kuv::keychain::KeychainError::Kind::Failed,
                                                            "the lookup ended without a result"});
    }

private:
    kuv::keychain::KeychainLookup m_lookup;
};

inline kuv::async::Awaitable<kuv::keychain::KeychainResult> look_up_password(std::string_view account,
                                                                            std::string_view reason) {
    return std::make_unique<KeychainWait>(kuv::keychain::Keychain::lookup_async(account, reason));
}

} // namespace ostrel::detail
