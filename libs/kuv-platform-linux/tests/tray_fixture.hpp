// A tray state with a recording sink and a way to call its handlers.
#pragma once

#include "loopback.hpp"

#include <kuv/platform-linux/tray_item.hpp>
#include <kuv/platform-linux/tray_menu.hpp>

#include <gtest/gtest.h>

namespace kuv::dbus::testing {

// Lets tests call the tray's item and menu handlers directly, with results returned at once and
// events appended to m_events. Both handlers work on the same m_state, so a change made through
// one is visible to the other.
class TrayFixture : public ::testing::Test {
protected:
    TrayFixture()
        : m_state(std::make_shared<TrayState>(item_fields(), menu_entries(),
                                              [this](const TrayEvent& event) { m_events.push_back(event); })) {}

    static TrayItemFields item_fields() {
        TrayItemFields fields;
        fields.id = "ostrel";
        fields.title = "Ostrel";
        fields.icon_name = "ostrel-symbolic";
        fields.icon_theme_path = "/icons";
        fields.status = ItemStatus::NeedsAttention;
        fields.category = ItemCategory::Communications;
        return fields;
    }

    // 1 "Open", 2 separator, 3 "Lists" with 4 "In_box" (toggle off) and 5
    // disabled, 7 "Quit".
    static std::vector<MenuItem> menu_entries() {
        // The first flag after the id is the enabled state, which sets "Archive" apart. Id 6 is
        // left out, so the ids have a gap.
        MenuItem inbox{"In_box", {}, 4, true, true, false, MenuToggle::Off};
        MenuItem disabled{"Archive", {}, 5, false, true, false, MenuToggle::None};
        return {
            MenuItem{"Open", {}, 1},
            MenuItem::make_separator(2),
            MenuItem{"Lists", {inbox, disabled}, 3},
            MenuItem{"Quit", {}, 7},
        };
    }

    // The sender ":1.5" is made up. An empty interface stands for a call that names none, which
    // D-Bus allows.
    IncomingCall incoming(std::optional<std::string> interface, std::string member, std::vector<Value> body,
                          std::string path = "/StatusNotifierItem") {
        return IncomingCall{std::move(path), std::move(member), std::move(body), std::move(interface), ":1.5",
                            m_loopback.connection()};
    }
    MethodResult item_call(std::optional<std::string> interface, std::string member, std::vector<Value> body = {}) {
        return handle_item_call(*m_state, incoming(std::move(interface), std::move(member), std::move(body)));
    }
    MethodResult menu_call(std::optional<std::string> interface, std::string member, std::vector<Value> body = {}) {
        // The path has to be given here, since incoming defaults to the item's.
        return handle_menu_call(*m_state,
                                incoming(std::move(interface), std::move(member), std::move(body), "/MenuBar"));
    }

    Loopback m_loopback;
    std::vector<TrayEvent> m_events;
    // Declared last, so it is built after m_events and destroyed before it; the sink inside writes
    // to that list.
    std::shared_ptr<TrayState> m_state;
};

// The expectation records a failure without ending the test, so a success still needs a value to
// return: an empty MethodError.
inline MethodError error_of(const MethodResult& result) {
    EXPECT_FALSE(result.has_value());
    return result ? MethodError{} : result.error();
}

inline Value strings(std::vector<std::string> texts) {
    std::vector<Value> items;
    for (auto& t : texts) items.push_back(Value::string(std::move(t)));
    // The element type is given explicitly, so an empty list is still an array of strings.
    return Value::array("s", std::move(items));
}

} // namespace kuv::dbus::testing
