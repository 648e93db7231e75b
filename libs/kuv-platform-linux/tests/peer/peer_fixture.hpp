// A private bus with one connection of ours on it, and the independent
// peers (gdbus, busctl, dbus-send, dbus-monitor, the GDBus test peer).
#pragma once

#include <kuv/platform-linux/connection.hpp>
#include <kuv/platform-linux/testing/test_bus.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kuv::dbus::testing {

using kuv::testing::ChildProcess;

class PeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto connection = Connection::connect(m_bus.address());
        ASSERT_TRUE(connection.has_value()) << connection.error().display();
        m_connection.emplace(std::move(*connection));
    }

    const Connection& bus() const { return *m_connection; }
    void stop_bus() { m_bus.stop(); }

    // Messages sent without waiting have been handled by the bus once a
    // round trip on the same connection returns.
    void sync_with_bus() const {
        auto pong = bus().call("org.freedesktop.DBus", "/", "org.freedesktop.DBus.Peer", "Ping", {});
        ASSERT_TRUE(pong.has_value()) << pong.error().display();
    }

    Connection second_connection() const {
        auto connection = Connection::connect(m_bus.address());
        EXPECT_TRUE(connection.has_value());
        return std::move(*connection);
    }

    // Runs a peer tool to its end; "{address}" in an argument becomes the
    // bus address.
    ChildProcess::Finished run(std::vector<std::string> argv) const {
        return ChildProcess::run(expand(std::move(argv)), on_bus());
    }
    std::unique_ptr<ChildProcess> start(std::vector<std::string> argv) const {
        return std::make_unique<ChildProcess>(ChildProcess::start(expand(std::move(argv)), on_bus()));
    }
    // The GDBus test peer in one of its roles, once it printed "ready".
    std::unique_ptr<ChildProcess> start_gdbus_peer(const std::string& role, std::vector<std::string> extra = {}) const {
        std::vector<std::string> argv = {KUV_GDBUS_PEER, role, m_bus.address()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        auto peer = std::make_unique<ChildProcess>(ChildProcess::start(std::move(argv)));
        EXPECT_EQ(peer->read_line(), "ready");
        return peer;
    }

private:
    ChildProcess::Options on_bus() const {
        ChildProcess::Options options;
        options.env = {m_bus.env_entry()};
        return options;
    }
    std::vector<std::string> expand(std::vector<std::string> argv) const {
        for (std::string& arg : argv)
            if (auto at = arg.find("{address}"); at != std::string::npos) arg.replace(at, 9, m_bus.address());
        return argv;
    }

    TestBus m_bus;
    std::optional<Connection> m_connection;
};

} // namespace kuv::dbus::testing
