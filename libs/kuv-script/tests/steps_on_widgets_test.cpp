// The value steps and the assertions that read controls back, run as one
// table on real GTK widgets and on the headless tree: each step must answer
// the same on both, and leave the controls showing the same thing, which is
// what a user of the control would see.
#include <kuv/script/engine.hpp>

#include <kuv/core/core_state.hpp>
#include <kuv/core/piece.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/image/readout.hpp>
#include <kuv/pieces/button.hpp>
#include <kuv/pieces/inputs.hpp>
#include <kuv/pieces/picker.hpp>
#include <kuv/pieces/progress.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/runtime.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/spec/key.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/toolkit-gtk/renderer_registry.hpp>
#include <kuv/tree/install.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <adwaita.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::script::testing {
namespace {

enum class Renderer : std::uint8_t { Gtk, Headless };

// What one step answered and what its control showed afterwards.
struct Seen {
    bool ok = false;
    std::string error;
    bool retryable = false;
    std::optional<std::string> text;
    std::optional<bool> checked;
    std::optional<ShownChoice> choice;
    std::optional<double> number;
    friend bool operator==(const Seen&, const Seen&) = default;
};

std::string describe(const Seen& seen) {
    const std::string choice =
        seen.choice ? fmt::format("{} options, chosen {}", seen.choice->options,
                                  seen.choice->selected ? fmt::to_string(*seen.choice->selected) : "none")
                    : "none";
    return fmt::format("ok={} error=\"{}\" retryable={} text={} checked={} choice={} number={}", seen.ok, seen.error,
                       seen.retryable, seen.text.value_or("none"), seen.checked ? fmt::to_string(*seen.checked) : "none",
                       choice, seen.number ? fmt::to_string(*seen.number) : "none");
}

struct DrivenStep {
    std::string_view json;
    std::string_view element;  // whose widget is read afterwards
};

// A switch, a text field, a drop-down and a row of buttons to choose from,
// a slider and a progress bar, each mounted through its piece on one
// renderer and bound to a signal.
class Controls {
public:
    explicit Controls(Renderer renderer)
        : owner(install(renderer)), done(create_signal(owner, false)),
          title(create_signal(owner, std::string("Old title"))), password(create_signal(owner, std::string())),
          sort(create_signal(owner, 0)),
          view(create_signal(owner, 0)), volume(create_signal(owner, 0.8)), done_share(create_signal(owner, 0.9)) {
        const std::vector<PickerOption<int>> options{{0, "Title"}, {1, "Due date"}, {2, "Created"}};
        with_owner(owner, [&] {
            mount_with_id(kuv::toggle(Binding<bool>::of(done)), "done");
            title_field = mount_with_id(kuv::TextField::of(title), "title");
            mount_with_id(kuv::TextField::of(password).secure(), "password");
            mount_with_id(kuv::picker<int>(options, Binding<int>::of(sort)), "sort");
            mount_with_id(kuv::picker<int>(options, Binding<int>::of(view), PickerStyle::Segmented), "view");
            mount_with_id(kuv::toggle(Binding<bool>::of(done)), "row_done:first%20row");
            mount_with_id(kuv::slider(Binding<double>::of(volume), 0, 1), "volume");
            mount_with_id(kuv::progress([share = done_share] { return share.get(); }), "progress");
        });
        with_tree([&](Tree& tree) {
            tree.set_event_handler(title_field, std::make_shared<const EventHandler>([this](const Event& event) {
                if (const auto* changed = event.get<ev::TextChanged>()) reported_texts.push_back(changed->text);
                // What a drag's handler reads of the keys held.
                if (event.get<ev::Pan>()) held_with_input.push_back(held_modifiers());
            }));
        });
    }
    ~Controls() {
        dispose_owner(owner);
        gtk::set_event_sink(nullptr);
        install_tree(nullptr);
        install_flush_scheduler(nullptr);
        if (window) gtk_window_destroy(GTK_WINDOW(window));
        if (host) g_object_unref(host);
    }
    Controls(const Controls&) = delete;
    Controls& operator=(const Controls&) = delete;

    // A button whose click and tap handlers note the keys held with them,
    // in place of the other controls: the root lays out only one child.
    void mount_archive_button() {
        with_owner(owner, [&] {
            const NodeId button = mount_with_id(kuv::button("Archive"), "archive");
            tree::set_children(root, {button});
            with_tree([&](Tree& tree) {
                tree.set_event_handler(button, std::make_shared<const EventHandler>([this](const Event& event) {
                    if (event.get<ev::Clicked>() || event.get<ev::Tap>()) held_with_input.push_back(held_modifiers());
                }));
            });
        });
        tree::relayout();
        settle();
        // The headless tree measures no text: the button gets a frame the
        // size GTK gives it.
        if (headless) headless->set_frame(*tree::find_by_element_id("archive"), {0, 0, 72, 34});
    }

    // The step's answer once the toolkit has done what it started.
    Response answer(std::string_view json) {
        Response answer = run_step(*Step::from_value(Json::parse(json)), ++request);
        settle();
        return answer;
    }

    // The step's answer once retrying can no longer help, as the engine's
    // retry loop gives it: one request number for every attempt, the main
    // loop turning between them. Nothing runs after the last attempt.
    Response final_answer(std::string_view json) {
        const Step step = *Step::from_value(Json::parse(json));
        const std::uint32_t number = ++request;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        Response answer = run_step(step, number);
        while (!answer.ok && answer.retryable && std::chrono::steady_clock::now() < limit) {
            settle();
            answer = run_step(step, number);
        }
        return answer;
    }

    // The clock that paints the GTK window's frames.
    GdkFrameClock* frame_clock() const { return gtk_widget_get_frame_clock(window); }
    void redraw() const { gtk_widget_queue_draw(window); }

    Seen run(const DrivenStep& step) {
        const Response answer = this->answer(step.json);
        Seen seen;
        seen.ok = answer.ok;
        seen.error = answer.error_text.value_or("");
        seen.retryable = answer.retryable;
        const auto node = tree::find_by_element_id(step.element);
        const AnyValue read = with_tree([&](NodeTree& nodes) { return nodes.read_native_value(*node); });
        if (const auto* readout = read.get<NativeReadout>()) {
            seen.text = readout->text;
            seen.checked = readout->checked;
            seen.choice = readout->choice;
            seen.number = readout->number;
        }
        return seen;
    }

private:
    // Installs the renderer's tree; answers the owner of what is mounted.
    Owner install(Renderer renderer) {
        install_flush_scheduler([] { drain_effects(); });
        if (renderer == Renderer::Gtk) install_gtk();
        else install_headless();
        return create_owner();
    }
    void install_gtk() {
        static const bool ready = [] {
            if (!gtk_init_check()) return false;
            adw_init();
            return true;
        }();
        if (!ready) throw std::runtime_error("no display: run under scripts/with-display");
        host = g_object_ref_sink(gtk_fixed_new());
        // Focus lands only in a shown window.
        window = gtk_window_new();
        gtk_window_set_child(GTK_WINDOW(window), host);
        gtk_window_present(GTK_WINDOW(window));
        auto native = std::make_unique<gtk::NativeTree>(gtk::build_renderer_registry());
        gtk::NativeTree* tree = native.get();
        install_tree(std::move(native));
        root = with_tree([&](Tree&) { return tree->mount_root(host, 400, 300); });
        gtk::set_event_sink([](std::uint64_t key, Event event) { event_sink(NodeId::unpack(key), std::move(event)); });
    }
    void install_headless() {
        auto tree = std::make_unique<kuv::testing::HeadlessTree>();
        headless = tree.get();
        install_tree(std::move(tree));
        root = with_tree([&](Tree&) { return headless->add_root_window(); });
    }

    template <class Piece>
    NodeId mount_with_id(Piece piece, const char* element_id) {
        const NodeId node = mount_piece(std::move(piece), root);
        tree::set_node_element_id(node, element_id);
        return node;
    }

    // Lets the toolkit finish what the step started: a drop-down's queued
    // changes run on idle turns.
    void settle() {
        if (host)
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
        drain_effects();
    }

    GtkWidget* host = nullptr;
    GtkWidget* window = nullptr;
    kuv::testing::HeadlessTree* headless = nullptr;
    NodeId root;
    NodeId title_field;
    std::uint32_t request = 0;

public:
    Owner owner;
    Signal<bool> done;
    Signal<std::string> title;
    Signal<std::string> password;
    Signal<int> sort;
    Signal<int> view;
    Signal<double> volume;
    Signal<double> done_share;
    // Every text change the field's handlers were given.
    std::vector<std::string> reported_texts;
    // The modifiers held with each drag event the field was given, or with
    // each click and tap of the archive button.
    std::vector<std::uint8_t> held_with_input;
};

// Runs the steps on real widgets, then on the headless tree: GTK must show
// what a user expects, and the headless tree must answer as GTK did. The
// check sees each renderer's controls after the last step.
void expect_on_both(std::span<const DrivenStep> steps, std::span<const Seen> expected,
                    const std::function<void(const Controls&)>& afterwards = [](const Controls&) {}) {
    std::vector<Seen> on_gtk;
    for (const Renderer renderer : {Renderer::Gtk, Renderer::Headless}) {
        SCOPED_TRACE(renderer == Renderer::Gtk ? "GTK" : "headless");
        Controls controls(renderer);
        for (std::size_t index = 0; index < steps.size(); ++index) {
            SCOPED_TRACE(steps[index].json);
            const Seen seen = controls.run(steps[index]);
            if (renderer == Renderer::Gtk) {
                EXPECT_EQ(seen, expected[index]) << describe(seen);
                on_gtk.push_back(seen);
            } else {
                EXPECT_EQ(seen, on_gtk[index]) << describe(seen);
            }
        }
        afterwards(controls);
    }
}

Seen ok_showing_text(std::string text) { return {true, "", false, std::move(text), std::nullopt, std::nullopt, std::nullopt}; }
Seen ok_hiding_text() { return {true, "", false, std::nullopt, std::nullopt, std::nullopt, std::nullopt}; }
Seen ok_showing_on(bool on) { return {true, "", false, std::nullopt, on, std::nullopt, std::nullopt}; }
// The options of both pickers.
constexpr std::array<std::string_view, 3> sort_labels{"Title", "Due date", "Created"};
Seen ok_showing_choice(std::uint64_t chosen) {
    return {true, "", false, std::string(sort_labels.at(chosen)), std::nullopt, ShownChoice{3, chosen}, std::nullopt};
}
Seen ok_showing_number(double number) { return {true, "", false, std::nullopt, std::nullopt, std::nullopt, number}; }
Seen failed(std::string error, bool retryable, Seen shown) {
    shown.ok = false;
    shown.error = std::move(error);
    shown.retryable = retryable;
    return shown;
}

TEST(StepsOnWidgets, ToggleAndAssertValueReadTheSwitchAUserSees) {
    const DrivenStep steps[] = {
        {R"({"op":"assert_value","id":"done","value":false})", "done"},
        {R"({"op":"toggle","id":"done"})", "done"},
        {R"({"op":"assert_value","id":"done","value":true})", "done"},
        {R"({"op":"assert_value","id":"done","value":false})", "done"},
        {R"({"op":"toggle","id":"done"})", "done"},
        {R"({"op":"assert_value","id":"done","value":false})", "done"},
        {R"({"op":"toggle","id":"done","value":true})", "done"},
        {R"({"op":"toggle","id":"done","value":true})", "done"},
        {R"({"op":"assert_native","id":"done","checked":true})", "done"},
    };
    const Seen expected[] = {
        ok_showing_on(false),
        ok_showing_on(true),
        ok_showing_on(true),
        failed(R"("done": expected false, probe text="" value=0 flag=true)", true, ok_showing_on(true)),
        ok_showing_on(false),
        ok_showing_on(false),
        ok_showing_on(true),
        ok_showing_on(true),
        ok_showing_on(true),
    };
    expect_on_both(steps, expected, [](const Controls& controls) { EXPECT_TRUE(controls.done.get_untracked()); });
}

// Input replaces a field's whole text, as a user's edit of it would; a
// secure field takes the text and shows none of it.
TEST(StepsOnWidgets, InputShowsTheTextInTheFieldAndReportsItOnce) {
    const DrivenStep steps[] = {
        {R"({"op":"assert_text","id":"title","text":"Old title"})", "title"},
        {R"({"op":"input","id":"title","text":"Renamed task"})", "title"},
        {R"({"op":"assert_text","id":"title","text":"Renamed task"})", "title"},
        {R"({"op":"assert_native","id":"title","text":"Renamed task"})", "title"},
        {R"({"op":"input","id":"title","text":"Water the palms"})", "title"},
        {R"({"op":"input","id":"title"})", "title"},
        {R"({"op":"assert_text","id":"title","text":""})", "title"},
        {R"({"op":"input","id":"password","text":"hunter2"})", "password"},
    };
    const Seen expected[] = {
        ok_showing_text("Old title"),    ok_showing_text("Renamed task"), ok_showing_text("Renamed task"),
        ok_showing_text("Renamed task"), ok_showing_text("Water the palms"), ok_showing_text(""),
        ok_showing_text(""),             ok_hiding_text(),
    };
    expect_on_both(steps, expected, [](const Controls& controls) {
        EXPECT_EQ(controls.title.get_untracked(), "");
        EXPECT_EQ(controls.password.get_untracked(), "hunter2");
        EXPECT_EQ(controls.reported_texts, (std::vector<std::string>{"Renamed task", "Water the palms", ""}))
            << "each input reaches the field's handlers once";
    });
}

TEST(StepsOnWidgets, SelectTakesOnlyAnOptionThePickerShows) {
    const DrivenStep steps[] = {
        {R"({"op":"select","id":"sort","index":2})", "sort"},
        {R"({"op":"select","id":"sort","index":3})", "sort"},
        {R"({"op":"select","id":"sort","index":-1})", "sort"},
        {R"({"op":"select","id":"sort","index":1})", "sort"},
        {R"({"op":"select","id":"view","index":2})", "view"},
        {R"({"op":"select","id":"view","index":5})", "view"},
    };
    const Seen expected[] = {
        ok_showing_choice(2),
        failed(R"(select "sort": index 3 is out of range for 3 options)", false, ok_showing_choice(2)),
        failed(R"(select "sort": index -1 is out of range for 3 options)", false, ok_showing_choice(2)),
        ok_showing_choice(1),
        ok_showing_choice(2),
        failed(R"(select "view": index 5 is out of range for 3 options)", false, ok_showing_choice(2)),
    };
    expect_on_both(steps, expected, [](const Controls& controls) {
        EXPECT_EQ(controls.sort.get_untracked(), 1);
        EXPECT_EQ(controls.view.get_untracked(), 2);
    });
}

// A driver learns each element as the tree shows it, a keyed one with its
// key, and finds the identifier in the element's accessibility record.
TEST(StepsOnWidgets, IdMountedNamesEveryElementWithItsKeyInTreeOrder) {
    for (const Renderer renderer : {Renderer::Gtk, Renderer::Headless}) {
        SCOPED_TRACE(renderer == Renderer::Gtk ? "GTK" : "headless");
        Controls controls(renderer);
        const Response mounted = controls.answer(R"({"op":"id_mounted"})");
        ASSERT_TRUE(mounted.ok);
        EXPECT_EQ(*mounted.data,
                  Json::array({"done", "title", "password", "sort", "view", "row_done:first%20row", "volume", "progress"}));
        EXPECT_TRUE(controls.answer(R"({"op":"assert_value","id":"row_done:first%20row","value":false})").ok);
        const auto node = tree::find_by_element_id("sort");
        ASSERT_TRUE(node);
        const auto record = with_tree([&](NodeTree& nodes) { return nodes.accessibility(*node); });
        ASSERT_TRUE(record);
        EXPECT_EQ(record->identifier, "sort");
    }
}

// A picker's value is the option it shows chosen; a field's focus is the
// toolkit's, gained and given up through the steps.
TEST(StepsOnWidgets, AssertValueReadsThePickersChoiceAndFocusFollowsTheField) {
    const DrivenStep steps[] = {
        {R"({"op":"assert_value","id":"sort","value":0})", "sort"},
        {R"({"op":"select","id":"sort","index":2})", "sort"},
        {R"({"op":"assert_value","id":"sort","value":2})", "sort"},
        {R"({"op":"focus","id":"title"})", "title"},
        {R"({"op":"assert_focused","id":"title"})", "title"},
        {R"({"op":"assert_focused","id":"password","focused":false})", "password"},
        {R"({"op":"focus","id":"password"})", "password"},
        {R"({"op":"assert_focused","id":"title","focused":false})", "title"},
        {R"({"op":"focus","id":"password","focused":false})", "password"},
        {R"({"op":"assert_focused","id":"password","focused":false})", "password"},
    };
    const Seen expected[] = {
        ok_showing_choice(0),
        ok_showing_choice(2),
        ok_showing_choice(2),
        ok_showing_text("Old title"),
        ok_showing_text("Old title"),
        ok_hiding_text(),
        ok_hiding_text(),
        ok_showing_text("Old title"),
        ok_hiding_text(),
        ok_hiding_text(),
    };
    expect_on_both(steps, expected);
}

// A script's text assertion on a picker reads the label of the option the
// user sees chosen, in either style.
TEST(StepsOnWidgets, AssertTextReadsThePickersChosenLabel) {
    const DrivenStep steps[] = {
        {R"({"op":"assert_text","id":"sort","text":"Title"})", "sort"},
        {R"({"op":"select","id":"sort","index":1})", "sort"},
        {R"({"op":"assert_text","id":"sort","text":"Due date"})", "sort"},
        {R"({"op":"assert_text","id":"sort","text":"Title"})", "sort"},
        {R"({"op":"select","id":"view","index":2})", "view"},
        {R"({"op":"assert_text","id":"view","text":"Created"})", "view"},
        {R"({"op":"assert_value","id":"view","value":"Created"})", "view"},
    };
    const Seen expected[] = {
        ok_showing_choice(0),
        ok_showing_choice(1),
        ok_showing_choice(1),
        failed(R"("sort": expected "Title", found "Due date")", true, ok_showing_choice(1)),
        ok_showing_choice(2),
        ok_showing_choice(2),
        ok_showing_choice(2),
    };
    expect_on_both(steps, expected);
}

// A slider's and a progress bar's value is the number its widget holds.
TEST(StepsOnWidgets, AssertValueReadsTheNumberASliderOrProgressBarShows) {
    const DrivenStep steps[] = {
        {R"({"op":"assert_value","id":"volume","value":0.8})", "volume"},
        {R"({"op":"assert_value","id":"volume","value":0})", "volume"},
        {R"({"op":"set_value","id":"volume","value":0.25})", "volume"},
        {R"({"op":"assert_value","id":"volume","value":0.25})", "volume"},
        {R"({"op":"assert_value","id":"volume","value":1})", "volume"},
        {R"({"op":"assert_value","id":"progress","value":0.9})", "progress"},
        {R"({"op":"assert_value","id":"progress","value":0})", "progress"},
    };
    const Seen expected[] = {
        ok_showing_number(0.8),
        failed(R"("volume": expected 0, probe text="" value=0.8 flag=false)", true, ok_showing_number(0.8)),
        ok_showing_number(0.25),
        ok_showing_number(0.25),
        failed(R"("volume": expected 1, probe text="" value=0.25 flag=false)", true, ok_showing_number(0.25)),
        ok_showing_number(0.9),
        failed(R"("progress": expected 0, probe text="" value=0.9 flag=false)", true, ok_showing_number(0.9)),
    };
    expect_on_both(steps, expected, [](const Controls& controls) { EXPECT_EQ(controls.volume.get_untracked(), 0.25); });
}

// A drag's modifiers are held while its events are handled, and only then.
TEST(StepsOnWidgets, ADragHoldsItsModifiersForItsEventsOnly) {
    for (const Renderer renderer : {Renderer::Gtk, Renderer::Headless}) {
        SCOPED_TRACE(renderer == Renderer::Gtk ? "GTK" : "headless");
        Controls controls(renderer);
        EXPECT_TRUE(controls.answer(R"({"op":"drag","id":"title","from":[0,0],"to":[10,0],"steps":1,"modifiers":["Ctrl","SHIFT"]})").ok);
        EXPECT_EQ(held_modifiers(), 0);
        EXPECT_TRUE(controls.answer(R"({"op":"drag","id":"title","from":[0,0],"to":[10,0],"steps":1})").ok);
        using K = KeyEvent;
        const std::uint8_t ctrl_shift = K::control | K::primary | K::shift;
        EXPECT_EQ(controls.held_with_input, (std::vector<std::uint8_t>{ctrl_shift, ctrl_shift, ctrl_shift, 0, 0, 0}));
    }
}

// A tap's modifiers are held while its click and tap are handled, on the
// button a user would click, and only then.
TEST(StepsOnWidgets, ATapHoldsItsModifiersForItsClickAndTapOnly) {
    for (const Renderer renderer : {Renderer::Gtk, Renderer::Headless}) {
        SCOPED_TRACE(renderer == Renderer::Gtk ? "GTK" : "headless");
        Controls controls(renderer);
        controls.mount_archive_button();
        const Response held = controls.answer(R"({"op":"tap","id":"archive","modifiers":["cmd","Alt"]})");
        EXPECT_TRUE(held.ok) << held.error_text.value_or("");
        EXPECT_EQ(held_modifiers(), 0);
        EXPECT_TRUE(controls.answer(R"({"op":"tap","id":"archive"})").ok);
        using K = KeyEvent;
        const std::uint8_t primary_alt = K::control | K::primary | K::alt;
        EXPECT_EQ(controls.held_with_input, (std::vector<std::uint8_t>{primary_alt, primary_alt, 0, 0}));
    }
}

// A screenshot's revision counts the frames its window painted: two
// screenshots differ by the frames painted between them, their own paint
// included.
TEST(StepsOnWidgets, AScreenshotsRevisionCountsTheFramesItsWindowPainted) {
    Controls controls(Renderer::Gtk);
    const Response first = controls.final_answer(R"({"op":"screenshot","name":"before","in_process":false})");
    ASSERT_TRUE(first.ok) << first.error_text.value_or("");
    ASSERT_TRUE(first.capture_revision);
    EXPECT_FALSE(first.png_base64);

    std::uint32_t painted = 0;
    const auto count = +[](GdkFrameClock*, gpointer frames) { ++*static_cast<std::uint32_t*>(frames); };
    const gulong counting = g_signal_connect(controls.frame_clock(), "after-paint", G_CALLBACK(count), &painted);
    for (std::uint32_t frames = 1; frames <= 3; ++frames) {
        controls.redraw();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (painted < frames && std::chrono::steady_clock::now() < limit) g_main_context_iteration(nullptr, FALSE);
        ASSERT_EQ(painted, frames);
    }
    const Response second = controls.final_answer(R"({"op":"screenshot","name":"after"})");
    g_signal_handler_disconnect(controls.frame_clock(), counting);
    ASSERT_TRUE(second.ok) << second.error_text.value_or("");
    EXPECT_TRUE(second.png_base64);
    ASSERT_TRUE(second.capture_revision);
    EXPECT_GT(painted, 3u) << "the screenshot waits for a paint of its own";
    EXPECT_EQ(*second.capture_revision - *first.capture_revision, painted);
}

}  // namespace
}  // namespace kuv::script::testing
