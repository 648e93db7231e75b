// A registered application for tests that build application windows: GTK
// adds windows only to an application that has started. It lives on a
// private session bus for the whole test process.
#pragma once

#include "gtk_fixture.hpp"

#include <kuv/core/event.hpp>
#include <kuv/platform-linux/testing/test_bus.hpp>
#include <kuv/testing/scoped_env.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>

#include <cstdint>
#include <utility>
#include <vector>

namespace kuv::gtk::testing {

inline GtkApplication* registered_application() {
    static kuv::dbus::testing::TestBus bus;
    static GtkApplication* application = [] {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
        auto* app = GTK_APPLICATION(adw_application_new("dev.tamberly.kuv.ToolkitTests", G_APPLICATION_NON_UNIQUE));
        GError* error = nullptr;
        if (!g_application_register(G_APPLICATION(app), nullptr, &error)) {
            ADD_FAILURE() << "cannot register the test application: " << error->message;
            g_clear_error(&error);
        }
        return app;
    }();
    return application;
}

// Collects the events the toolkit delivers while it is alive.
class EventRecorder {
public:
    EventRecorder() {
        set_event_sink([this](std::uint64_t key, Event event) { events.emplace_back(key, std::move(event)); });
    }
    ~EventRecorder() { set_event_sink({}); }

    template <class Kind>
    std::vector<std::pair<std::uint64_t, Kind>> of() const {
        std::vector<std::pair<std::uint64_t, Kind>> found;
        for (const auto& [key, event] : events)
            if (const auto* payload = event.template get<Kind>()) found.emplace_back(key, *payload);
        return found;
    }

    std::vector<std::pair<std::uint64_t, Event>> events;
};

class AppTest : public GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        application = registered_application();
    }
    GtkApplication* application = nullptr;
};

} // namespace kuv::gtk::testing
