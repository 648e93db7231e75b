// The servers page in a real GTK window against a real WebDAV server over
// TLS and a real keyring: what a user types into its fields connects the
// server, the status line shows the sync, and Disconnect takes it away.
#include "support/trusted_authority.hpp"
#include "window_fixture.hpp"

#include <ostrel/views/servers_page.hpp>
#include <ostrel/views/workspace.hpp>

#include <kuv/part-keychain/testing/secret_service.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {
namespace {

using namespace fixtures;
using kuv::webdav::testing::DavServer;
using kuv::webdav::testing::ServerKind;

void collect(GtkWidget* widget, const std::function<void(GtkWidget*)>& visit) {
    visit(widget);
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        collect(child, visit);
}

class ServersWindowTest : public WindowTest {
protected:
    kuv::keychain::testing::SecretService keyring;
    DavServer server{ServerKind::Lighttpd, testing::tls_server()};

    // Types as a user does: the field's text changes.
    static void type(std::string_view element_id, const std::string& text) {
        GtkWidget* field = widget(element_id);
        ASSERT_TRUE(field && GTK_IS_EDITABLE(field)) << element_id;
        gtk_editable_set_text(GTK_EDITABLE(field), text.c_str());
        kuv::drain_effects();
    }

    static void click(GtkWidget* button) {
        ASSERT_TRUE(button && GTK_IS_BUTTON(button));
        g_signal_emit_by_name(button, "clicked");
        kuv::drain_effects();
    }

    // The mapped widgets of the window that `wanted` accepts.
    std::vector<GtkWidget*> shown(const std::function<bool(GtkWidget*)>& wanted) const {
        std::vector<GtkWidget*> found;
        collect(window, [&](GtkWidget* each) {
            if (gtk_widget_get_mapped(each) && wanted(each)) found.push_back(each);
        });
        return found;
    }

    bool shows_label(const std::string& text) const {
        return !shown([&](GtkWidget* each) {
                    return GTK_IS_LABEL(each) && text == gtk_label_get_text(GTK_LABEL(each));
                }).empty();
    }

    std::vector<GtkWidget*> disconnect_buttons() const {
        return shown([](GtkWidget* each) {
            const char* label = GTK_IS_BUTTON(each) ? gtk_button_get_label(GTK_BUTTON(each)) : nullptr;
            return label && std::string_view(label) == "Disconnect";
        });
    }

    // A connection and a sync take a few exchanges over TLS.
    static bool await(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            turn();
        }
        return true;
    }
};

TEST_F(ServersWindowTest, TypedCredentialsConnectAndSyncAndDisconnectRemovesTheServer) {
    open_window(900, 700, [&] { return servers_page(*scene); });
    if (HasFatalFailure()) return;
    const std::string url = server.base_url();
    EXPECT_TRUE(disconnect_buttons().empty());
    const std::string none_connected = "No server is connected. Your planner is kept on this device only.";
    EXPECT_TRUE(run_until([&] { return shows_label(none_connected); })) << "an empty list says so";

    type("server_url", url);
    type("server_user", "planner");
    type("server_password", testing::planner_user.password);
    click(widget("connect"));
    ASSERT_TRUE(await([&] { return shows_label("Up to date"); })) << scene->sync_status.get_untracked();
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(widget("server_password"))), "")
        << "the password leaves the field once the server is connected";
    ASSERT_TRUE(await([&] { return shows_label(url) && disconnect_buttons().size() == 1; }));
    EXPECT_TRUE(shows_label("planner"));
    EXPECT_FALSE(shows_label(none_connected));
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(widget("server_url"))), url.c_str()) << "the address stays";

    click(disconnect_buttons().front());
    ASSERT_TRUE(await([&] { return disconnect_buttons().empty(); }));
    EXPECT_TRUE(await([&] { return shows_label("Disconnected. Your planner is still on this device."); }));
    EXPECT_FALSE(shows_label(url));
    EXPECT_TRUE(scene->servers.get_untracked().empty());
    EXPECT_TRUE(shows_label(none_connected));
}

// A connection refused for its address keeps the typed password: with the
// address put right, Connect tries again without it typed anew. The field
// shows one mask for each character typed.
TEST_F(ServersWindowTest, ARefusedConnectionKeepsThePasswordForTheNextTry) {
    open_window(900, 700, [&] { return servers_page(*scene); });
    if (HasFatalFailure()) return;
    const std::string password = testing::planner_user.password;
    const auto masks_shown = [] { return g_utf8_strlen(gtk_editable_get_text(GTK_EDITABLE(widget("server_password"))), -1); };
    type("server_url", server.base_url() + "no-such-collection/");
    type("server_user", "planner");
    type("server_password", password);
    click(widget("connect"));
    ASSERT_TRUE(await([&] { return !scene->syncing.get_untracked(); }));
    EXPECT_TRUE(scene->servers.get_untracked().empty()) << "nothing was connected";
    EXPECT_EQ(masks_shown(), static_cast<glong>(password.size())) << "the password stays after a refused connection";

    type("server_url", server.base_url());
    click(widget("connect"));
    EXPECT_NE(scene->sync_status.get_untracked(), "Enter a username and app password to connect this server.");
    ASSERT_TRUE(await([&] { return shows_label("Up to date"); })) << scene->sync_status.get_untracked();
    EXPECT_EQ(masks_shown(), 0) << "connected, the password leaves the field";
}

// Connect is turned off while it checks the server; a person who pressed it
// from the keyboard still has the keyboard there once the check is over.
TEST_F(ServersWindowTest, ConnectPressedFromTheKeyboardHasTheKeyboardBackAfterTheCheck) {
    open_window(900, 700, [&] { return servers_page(*scene); });
    if (HasFatalFailure()) return;
    type("server_url", server.base_url());
    type("server_user", "planner");
    type("server_password", "not the password");
    GtkWidget* connect = widget("connect");
    ASSERT_TRUE(gtk_widget_grab_focus(connect));

    click(connect);
    EXPECT_FALSE(gtk_widget_get_sensitive(connect)) << "turned off during the check";
    ASSERT_TRUE(await([&] { return !scene->syncing.get_untracked() && gtk_widget_get_sensitive(connect); }));
    EXPECT_NE(scene->sync_status.get_untracked(), "Checking server permissions…") << "the check is over";
    EXPECT_EQ(gtk_root_get_focus(GTK_ROOT(window)), connect);
}

// Reached through the sidebar as a user does: the connected server is
// listed with its address, user and Disconnect, each with room to be read,
// and connecting clears the password alone.
TEST_F(ServersWindowTest, InTheWindowTheConnectedServerIsListedAndTheAddressAndUserStay) {
    open_window(1220, 800, [&] { return window_content(*scene); });
    if (HasFatalFailure()) return;
    scene->select_destination(Destination::parse("servers"));
    ASSERT_TRUE(await([&] { return widget("connect") != nullptr; }));
    const std::string url = server.base_url();

    type("server_url", url);
    type("server_user", "planner");
    type("server_password", testing::planner_user.password);
    click(widget("connect"));
    ASSERT_TRUE(await([&] { return shows_label("Up to date"); })) << scene->sync_status.get_untracked();
    const auto readable = [](GtkWidget* each) { return gtk_widget_get_width(each) > 20 && gtk_widget_get_height(each) > 10; };
    ASSERT_TRUE(await([&] {
        return !shown([&](GtkWidget* each) {
                    return GTK_IS_LABEL(each) && url == gtk_label_get_text(GTK_LABEL(each)) && readable(each);
                }).empty() &&
               disconnect_buttons().size() == 1 && readable(disconnect_buttons().front());
    })) << "the server's row is shown at a size that can be read";
    EXPECT_TRUE(shows_label("planner"));
    // The row is a stack: the address, under it the user, under that the button.
    const auto top_of = [&](GtkWidget* each) {
        graphene_rect_t bounds;
        EXPECT_TRUE(gtk_widget_compute_bounds(each, window, &bounds));
        return bounds.origin.y;
    };
    const auto label_of = [&](const std::string& text) {
        const auto found = shown([&](GtkWidget* each) { return GTK_IS_LABEL(each) && text == gtk_label_get_text(GTK_LABEL(each)); });
        return found.empty() ? nullptr : found.back();
    };
    GtkWidget* address = label_of(url);
    GtkWidget* user = label_of("planner");
    ASSERT_TRUE(address && user);
    EXPECT_LT(top_of(address), top_of(user));
    EXPECT_LT(top_of(user), top_of(disconnect_buttons().front()));
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(widget("server_url"))), url.c_str());
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(widget("server_user"))), "planner");
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(widget("server_password"))), "");
    // The list is as tall as the server's row: Sync now stands below it, not over it.
    const auto row_of = [](GtkWidget* each) {
        while (each && std::string_view(gtk_widget_get_css_name(each)) != "row") each = gtk_widget_get_parent(each);
        return each;
    };
    graphene_rect_t row{}, sync_now{};
    const auto measured = [&] {
        GtkWidget* server_row = disconnect_buttons().empty() ? nullptr : row_of(disconnect_buttons().front());
        return server_row && widget("sync_now") && gtk_widget_compute_bounds(server_row, window, &row) &&
               gtk_widget_compute_bounds(widget("sync_now"), window, &sync_now);
    };
    EXPECT_TRUE(await([&] { return measured() && sync_now.origin.y >= row.origin.y + row.size.height; }))
        << "the server's row ends at " << row.origin.y + row.size.height << ", Sync now starts at " << sync_now.origin.y;
}

// With no server the list's message takes its own room: Sync now stands
// below it, not under it.
TEST_F(ServersWindowTest, WithNoServerSyncNowStandsBelowTheMessageThatSaysSo) {
    open_window(1220, 800, [&] { return window_content(*scene); });
    if (HasFatalFailure()) return;
    scene->select_destination(Destination::parse("servers"));
    const std::string none_connected = "No server is connected. Your planner is kept on this device only.";
    const auto message_view = [&]() -> GtkWidget* {
        const auto found = shown([&](GtkWidget* each) { return gtk_widget_has_css_class(each, "kuv-list-empty"); });
        return found.size() == 1 ? found.front() : nullptr;
    };
    ASSERT_TRUE(await([&] { return shows_label(none_connected) && message_view() && widget("sync_now"); }));
    graphene_rect_t message{}, sync_now{};
    const auto measured = [&] {
        return gtk_widget_compute_bounds(message_view(), window, &message) &&
               gtk_widget_compute_bounds(widget("sync_now"), window, &sync_now) && message.size.height > 10;
    };
    ASSERT_TRUE(await(measured));
    EXPECT_TRUE(await([&] { return measured() && sync_now.origin.y >= message.origin.y + message.size.height; }))
        << "the message ends at " << message.origin.y + message.size.height << ", Sync now starts at "
        << sync_now.origin.y;
}

// A narrow window: the status line says what went wrong in full, on as
// many lines as it needs, never cut short.
TEST_F(ServersWindowTest, InANarrowWindowTheStatusLineShowsItsWholeText) {
    constexpr int narrow = 400;
    open_window(narrow, 700, [&] { return window_content(*scene); });
    if (HasFatalFailure()) return;
    scene->select_destination(Destination::parse("servers"));
    ASSERT_TRUE(await([&] { return widget("connect") != nullptr; }));
    type("server_url", server.base_url());
    click(widget("connect"));
    const std::string problem = "Enter a username and app password to connect this server.";
    GtkWidget* status = nullptr;
    ASSERT_TRUE(await([&] {
        const auto found = shown([&](GtkWidget* each) {
            return GTK_IS_LABEL(each) && problem == gtk_label_get_text(GTK_LABEL(each)) && gtk_widget_get_width(each) > 0;
        });
        status = found.empty() ? nullptr : found.front();
        return status != nullptr;
    })) << scene->sync_status.get_untracked();
    graphene_rect_t bounds;
    ASSERT_TRUE(await([&] {
        return gtk_widget_compute_bounds(status, window, &bounds) &&
               !pango_layout_is_ellipsized(gtk_label_get_layout(GTK_LABEL(status)));
    })) << "the problem is cut short";
    EXPECT_LE(bounds.origin.x + bounds.size.width, narrow) << "and lies inside the window";
    EXPECT_GT(pango_layout_get_line_count(gtk_label_get_layout(GTK_LABEL(status))), 1) << "on more than one line";
}

} // namespace
} // namespace ostrel
