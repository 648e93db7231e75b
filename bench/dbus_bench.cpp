// Blocking method-call round trips to a private bus daemon: Ping on the
// daemon's org.freedesktop.DBus.Peer, through our connection and through
// GDBus's g_dbus_connection_call_sync on the same daemon.
#include <kuv/platform-linux/connection.hpp>
#include <kuv/platform-linux/testing/test_bus.hpp>

#include <benchmark/benchmark.h>
#include <gio/gio.h>

#include <memory>
#include <stdexcept>

namespace {

using kuv::dbus::testing::TestBus;

// Two benchmarks time the same blocking Ping against one private daemon, so their difference comes
// from the client side. The daemon starts on the first call here and is shared by both; each
// benchmark opens its own connection before its timed loop, which keeps connection setup out of
// the figures.
TestBus& shared_bus() {
    static TestBus bus;
    return bus;
}

void BM_OwnConnectionPing(benchmark::State& state) {
    auto connection = kuv::dbus::Connection::connect(shared_bus().address());
    if (!connection) {
        state.SkipWithError(connection.error().display().c_str());
        return;
    }
    for (auto _ : state) {
        auto reply = connection->call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Peer",
                                      "Ping", {});
        if (!reply) {
            // SkipWithError only marks the run as failed; the loop still has to be left
            // explicitly.
            state.SkipWithError(reply.error().display().c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
// The thread spends much of a round trip waiting for the daemon, which CPU time would leave out.
BENCHMARK(BM_OwnConnectionPing)->UseRealTime();

void BM_GDBusPing(benchmark::State& state) {
    GError* error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        shared_bus().address().c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!connection) {
        state.SkipWithError(error->message);
        g_error_free(error);
        return;
    }
    for (auto _ : state) {
        GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr,
                                                      G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
        if (!reply) {
            state.SkipWithError(error->message);
            g_error_free(error);
            // Leaving by break rather than return still reaches the unref of the connection below.
            break;
        }
        // The caller owns each reply, so without this every iteration would leak one.
        g_variant_unref(reply);
    }
    g_object_unref(connection);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GDBusPing)->UseRealTime();

} // namespace
