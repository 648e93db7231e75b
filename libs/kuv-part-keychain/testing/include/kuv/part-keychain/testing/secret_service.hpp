// A real Secret Service for the peer tests: gnome-keyring-daemon, unlocked
// with a test password, on a private dbus-daemon in a temporary HOME. While
// it lives, DBUS_SESSION_BUS_ADDRESS names that bus.
//
//   SecretService service;
//   Keychain::store(account, secret, 0);   // lands in the test keyring
#pragma once

#include <kuv/testing/child_process.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <optional>
#include <string>
#include <vector>

namespace kuv::keychain::testing {

class SecretService {
public:
    SecretService();

    void start_keyring();
    void stop_keyring();

    // Runs a gdbus method call on the keyring; true when it succeeded.
    bool call(std::vector<std::string> arguments);

private:
    kuv::testing::TempDir m_dir;
    kuv::testing::ScopedEnv m_env;
    std::string m_address;
    std::optional<kuv::testing::ChildProcess> m_bus;
    std::optional<kuv::testing::ChildProcess> m_keyring;
};

}  // namespace kuv::keychain::testing
