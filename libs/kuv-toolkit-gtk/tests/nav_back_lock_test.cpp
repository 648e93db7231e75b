// A navigation stack whose pages may refuse the back step, on real widgets:
// Escape and the back button reach the stack's interceptor through the X
// server, the page stays while it refuses and goes once it pops.
#include "controls_fixture.hpp"

#include <kuv/core/core_state.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/nav_stack.hpp>

#include <adwaita.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "x11_clicks.hpp"

namespace kuv::gtk::testing {
namespace {

// Sends real key presses and clicks through X to a `NavStack` bound to a signal of pages, to check
// who decides a back step. The step asks the `on_back` handler, which stores the pop action and
// answers `keep`: true holds the page until the test runs the stored action, false lets it go at
// once. `mount_stack` has to come before the helpers that read `leaflet`. A change to the page
// list reaches the widgets when the effects are drained.
struct EditPage {
    std::string name;
    std::string segment() const { return name; }
    std::string title() const { return "Edit " + name; }
    static std::optional<EditPage> from_segment(std::string_view segment) { return EditPage{std::string(segment)}; }
    friend bool operator==(const EditPage&, const EditPage&) = default;
};

class NavBackLock : public Controls {
protected:
    void SetUp() override {
        Controls::SetUp();
        kuv::nav::reset();
        // The signal is created under `owner`, so it has to wait for the base set-up; the optional
        // stays empty until then.
        pages.emplace(create_signal(owner, std::vector<EditPage>()));
    }
    void TearDown() override {
        Controls::TearDown();
        kuv::nav::reset();
    }

    // A stack whose interceptor keeps the page while `keep` holds.
    void mount_stack() {
        auto stack = NavStack<EditPage>(*pages, erase(label("Pages")))
                         .title("Notes")
                         .page_view([](const EditPage& page) { return erase(label("Editing " + page.name)); })
                         .on_back([this](NavPopAction pop) {
                             // Stored before the answer is given, so asks are counted whichever
                             // way `keep` stands.
                             asked.push_back(std::move(pop));
                             return keep;
                         });
        // Widgets deliver events under a packed node id. Unpacked and passed on to `event_sink`, a
        // back request finds its way to the handler above.
        set_event_sink([](std::uint64_t key, Event event) { event_sink(NodeId::unpack(key), std::move(event)); });
        nav_node = with_owner(owner, [&] { return std::move(stack).mount(root); });
        show();
        leaflet = widget_of(nav_node);
        ASSERT_TRUE(ADW_IS_LEAFLET(leaflet));
    }
    void push(std::string name) {
        pages->update([&](std::vector<EditPage>& list) { list.push_back(EditPage{std::move(name)}); });
        drain_effects();
    }
    GtkWidget* shown_page() const { return adw_leaflet_get_visible_child(ADW_LEAFLET(leaflet)); }
    GtkWidget* back_button() const {
        // Searches the visible page only, so it answers null while that page has no back button.
        // The tooltip may be null and is tested before it is compared.
        return find_widget(shown_page(), [](GtkWidget* widget) {
            const char* tip = gtk_widget_get_tooltip_text(widget);
            return GTK_IS_BUTTON(widget) && tip != nullptr && std::string_view(tip) == "Back";
        });
    }
    void press_escape_on_page() {
        GtkWidget* button = back_button();
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(button) > 0; }));
        const X11Input input;
        // The order matters: X focus goes to the window, then GTK focus to the button, and only
        // then is the key sent. `gtk_widget_has_focus` becomes true only when the window has the
        // keyboard too, so waiting for it covers both.
        input.focus(surface_point(button).window);
        gtk_widget_grab_focus(button);
        ASSERT_TRUE(run_until([&] { return gtk_widget_has_focus(button); }));
        input.press_keys({"Escape"});
    }

    std::optional<Signal<std::vector<EditPage>>> pages;
    std::vector<NavPopAction> asked;
    bool keep = true;
    NodeId nav_node;
    GtkWidget* leaflet = nullptr;
};

TEST_F(NavBackLock, EscapeAndTheBackButtonAskTheInterceptorWhichKeepsThePageUntilItPops) {
    mount_stack();
    GtkWidget* root_page = shown_page();
    push("draft");
    ASSERT_TRUE(run_until([&] { return shown_page() != root_page && back_button() != nullptr; }));
    EXPECT_FALSE(adw_leaflet_get_can_navigate_back(ADW_LEAFLET(leaflet))) << "no swipe leaves a locked page";
    GtkWidget* draft = shown_page();

    press_escape_on_page();
    ASSERT_TRUE(run_until([&] { return asked.size() == 1; })) << "Escape asked";
    click_widget(back_button());
    ASSERT_TRUE(run_until([&] { return asked.size() == 2; })) << "the back button asked";
    // Both asks have been seen, but a pop could still follow late; the pause gives it time to
    // show.
    run_for(std::chrono::milliseconds(100));
    EXPECT_EQ(shown_page(), draft) << "both were refused";
    // The list holds pushed pages only, not the root page: 1 after one push, 0 after the pop.
    EXPECT_EQ(pages->get_untracked().size(), 1U);

    (*asked.back())();
    // The stored action changes the list; draining the effects carries that to the leaflet.
    drain_effects();
    ASSERT_TRUE(run_until([&] { return shown_page() == root_page; })) << "the confirmed pop leaves the page";
    EXPECT_TRUE(pages->get_untracked().empty());
    EXPECT_TRUE(adw_leaflet_get_can_navigate_back(ADW_LEAFLET(leaflet))) << "the lock went with the last page";
}

TEST_F(NavBackLock, AnInterceptorThatDeclinesLetsEscapeLeaveThePage) {
    keep = false;
    mount_stack();
    GtkWidget* root_page = shown_page();
    push("draft");
    ASSERT_TRUE(run_until([&] { return shown_page() != root_page && back_button() != nullptr; }));

    press_escape_on_page();
    ASSERT_TRUE(run_until([&] { return shown_page() == root_page; }));
    // The handler is asked even when it declines. Its false leaves the step to the stack, which
    // also takes the page off the list.
    EXPECT_EQ(asked.size(), 1U);
    EXPECT_TRUE(pages->get_untracked().empty());
}

} // namespace
} // namespace kuv::gtk::testing
