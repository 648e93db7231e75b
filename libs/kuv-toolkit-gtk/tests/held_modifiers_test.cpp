// A button clicked and a list row activated through the X server tell the
// handlers of their events which modifier keys the user held: the keys of
// GTK's own event, not of an earlier one.
#include "controls_fixture.hpp"
#include "native_list_fixture.hpp"

#include <kuv/core/core_state.hpp>
#include <kuv/spec/button_props.hpp>
#include <kuv/spec/key.hpp>

#include <string>
#include <vector>

#include "x11_clicks.hpp"

namespace kuv::gtk::testing {
namespace {

using Held = std::vector<std::uint8_t>;

// What a handler of the event kind reads while the event is delivered.
template <class Wanted>
void record_held_with(Held& held) {
    set_event_sink([&held](std::uint64_t, Event event) {
        if (event.get<Wanted>()) held.push_back(held_modifiers());
    });
}

// Each click with its keys held; pressed and released around the click.
struct HeldClick {
    std::vector<std::string> keys;
    std::uint8_t expected = 0;
};

const std::vector<HeldClick>& held_clicks() {
    static const std::vector<HeldClick> clicks{
        {{"Control_L"}, KeyEvent::control | KeyEvent::primary},
        {{"Shift_L"}, KeyEvent::shift},
        {{"Alt_L"}, KeyEvent::alt},
        {{"Super_L"}, KeyEvent::super},
        {{"Control_L", "Shift_L"}, KeyEvent::control | KeyEvent::primary | KeyEvent::shift},
        {{}, 0},
    };
    return clicks;
}

void with_keys_held(const std::vector<std::string>& keys, const std::function<void()>& act) {
    const X11Input input;
    for (const auto& key : keys) input.key(key, true);
    act();
    for (const auto& key : keys) input.key(key, false);
}

class HeldButtonModifiers : public Controls {};

TEST_F(HeldButtonModifiers, AClickedButtonTellsTheKeysHeldWithTheClick) {
    ButtonProps props;
    props.title = "Archive";
    const NodeId button = node("kuv.button", std::move(props));
    show();
    GtkWidget* widget = widget_of(button);
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(widget) && gtk_widget_get_width(widget) > 0; }));
    Held held;
    record_held_with<ev::Clicked>(held);
    Held expected;
    for (const HeldClick& click : held_clicks()) {
        SCOPED_TRACE(click.keys.empty() ? "no key" : click.keys.front());
        const std::size_t seen = held.size();
        with_keys_held(click.keys, [&] { click_widget(widget); });
        ASSERT_TRUE(run_until([&] { return held.size() > seen; }));
        expected.push_back(click.expected);
    }
    EXPECT_EQ(held, expected);

    // The program's own click comes with no GTK event: none held.
    held.clear();
    note_pointer_modifiers(KeyEvent::shift);
    g_signal_emit_by_name(widget, "clicked");
    EXPECT_EQ(held, Held{0});
}

class HeldRowModifiers : public NativeListTest {};

TEST_F(HeldRowModifiers, AnActivatedRowTellsTheKeysHeldWithTheDoubleClick) {
    KeyedList source(3);
    show_list(source);
    const auto cell_at = [&](std::uint64_t position) -> GtkWidget* {
        for (const lists::ShownRow& row : snapshot().bound)
            if (row.position == position && gtk_widget_get_height(row.cell) > 0) return row.cell;
        return nullptr;
    };
    ASSERT_TRUE(run_until([&] { return cell_at(0) && cell_at(2); }));
    Held held;
    record_held_with<ev::RowActivated>(held);
    // Another row each time, so no click counts as a third of the one before.
    const auto double_click = [&](std::uint64_t position) {
        const SurfacePoint at = surface_point(cell_at(position));
        const X11Input input;
        input.click(at.window, at.x, at.y);
        input.click(at.window, at.x, at.y);
    };
    with_keys_held({"Shift_L"}, [&] { double_click(0); });
    ASSERT_TRUE(run_until([&] { return held.size() == 1; }));
    double_click(2);
    ASSERT_TRUE(run_until([&] { return held.size() == 2; }));
    EXPECT_EQ(held, (Held{KeyEvent::shift, 0}));
}

} // namespace
} // namespace kuv::gtk::testing
