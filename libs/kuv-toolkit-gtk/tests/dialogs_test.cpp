// Alerts, prompts and file dialogs on a real display: each request answers
// exactly once, whoever answers first.
#include "app_fixture.hpp"
#include "menu_test_support.hpp"

#include <kuv/core/node_id.hpp>
#include <kuv/core/present.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/core/task.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/testing/scoped_env.hpp>
#include <kuv/toolkit-gtk/dialogs.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/toolkit-gtk/testing/x11_input.hpp>
#include <kuv/tree/install.hpp>
#include <kuv/tree/testing/glib_loop.hpp>

#include <gdk/x11/gdkx.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using kuv::AlertRequest;
using kuv::ButtonRole;
using kuv::DialogResult;
using kuv::PromptRequest;
using kuv::gtk::GObjectPtr;
using kuv::gtk::testing::EventRecorder;
using kuv::gtk::testing::GtkTest;
using kuv::gtk::testing::run_for;
using kuv::gtk::testing::run_until;
namespace result = kuv::dialog_result;

// The shown toplevel of a type, none while there is none.
GtkWindow* shown_window(const char* type_name) {
    // The list belongs to the caller but the windows in it do not, so only the list is freed and
    // the window returned carries no reference.
    GList* windows = gtk_window_list_toplevels();
    GtkWindow* found = nullptr;
    for (GList* at = windows; at && !found; at = at->next) {
        auto* window = GTK_WINDOW(at->data);
        // The exact type name is compared, so subclasses do not match. Hidden windows are passed
        // over, which matters because some tests hold a reference to a dialog that has already
        // closed.
        if (std::string(G_OBJECT_TYPE_NAME(window)) == type_name && gtk_widget_get_visible(GTK_WIDGET(window)))
            found = window;
    }
    g_list_free(windows);
    return found;
}

GtkWindow* wait_for_window(const char* type_name) {
    GtkWindow* found = nullptr;
    // If the window does not come in time the result is null, which the tests check before using
    // it.
    run_until([&] { return (found = shown_window(type_name)) != nullptr; });
    return found;
}

// Collects the dialog answers so far in the order they came. The recorder is not cleared, so
// within one test the counts add up from one dialog to the next.
std::vector<std::pair<std::uint64_t, DialogResult>> answers(const EventRecorder& recorder) {
    std::vector<std::pair<std::uint64_t, DialogResult>> found;
    for (const auto& [key, answered] : recorder.of<kuv::ev::DialogAnswered>()) {
        EXPECT_EQ(key, kuv::no_target);
        found.emplace_back(answered.request, answered.result);
    }
    return found;
}

using Answers = std::vector<std::pair<std::uint64_t, DialogResult>>;

// Fixture with a mapped parent window that dialogs are shown over. Dialogs a failed test left open
// are destroyed before the parent, so they cannot be found by type name in the next test.
class Dialogs : public GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        parent = GTK_WINDOW(gtk_window_new());
        gtk_window_set_default_size(parent, 400, 300);
        gtk_window_present(parent);
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(parent)); }));
    }
    void TearDown() override {
        while (GtkWindow* left = shown_window("AdwMessageDialog")) gtk_window_destroy(left);
        gtk_window_destroy(parent);
    }
    // Real keys for the window, through the X server.
    void type_into(GtkWindow* window, const std::vector<std::vector<std::string>>& chords) {
        kuv::gtk::testing::X11Input input;
        // The X window id below is taken from the surface, which is there once the window is
        // mapped.
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)); }));
        input.focus(gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window))));
        // Keys go to the window that has the focus. Typing before the window is active could send
        // them elsewhere.
        ASSERT_TRUE(run_until([&] { return gtk_window_is_active(window); }));
        // One inner list is a set of keys pressed together, and the lists follow one another;
        // {{"h"}, {"i"}, {"Return"}} are three separate strokes. The display events are taken in
        // after each stroke.
        for (const auto& chord : chords) {
            input.press_keys(chord);
            ASSERT_TRUE(kuv::gtk::testing::take_display_events());
        }
    }

    GtkWindow* parent = nullptr;
};

// One optional sign and then digits to the end of the text. Spaces, a second sign or trailing
// letters refuse the whole id, and so does a number beyond 64 bits, like the one of twenty nines.
TEST(ResponseIds, ReadAsSignedDecimalNumbersOnly) {
    const std::vector<std::pair<const char*, std::optional<std::int64_t>>> cases{
        {"0", 0},          {"2", 2},           {"+12", 12},          {"-3", -3},
        {"", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt}, {"close", std::nullopt},
        {"1a", std::nullopt}, {"+-1", std::nullopt}, {" 1", std::nullopt}, {"99999999999999999999", std::nullopt},
    };
    for (const auto& [id, expected] : cases) {
        SCOPED_TRACE(id);
        EXPECT_EQ(kuv::gtk::parse_response_id(id), expected);
    }
}

// Response ids are the positions of the buttons as text: Delete is "0", Cancel "1" and Keep "2".
// The cancel role decides which of them Escape answers, so the answer is Response{1}, just as if
// the button had been clicked.
TEST_F(Dialogs, AnAlertUsesButtonPositionsAsResponsesAndEscapeAnswersTheCancelButton) {
    EventRecorder recorder;
    kuv::gtk::present_dialog(
        5, AlertRequest{"Delete list?", "Its items go too.",
                        {{"Delete", ButtonRole::Destructive}, {"Cancel", ButtonRole::Cancel}, {"Keep", ButtonRole::Default}},
                        0},
        parent);
    GtkWindow* window = wait_for_window("AdwMessageDialog");
    ASSERT_NE(window, nullptr);
    auto* dialog = ADW_MESSAGE_DIALOG(window);
    EXPECT_EQ(gtk_window_get_transient_for(window), parent);
    EXPECT_STREQ(adw_message_dialog_get_heading(dialog), "Delete list?");
    EXPECT_STREQ(adw_message_dialog_get_body(dialog), "Its items go too.");
    EXPECT_STREQ(adw_message_dialog_get_response_label(dialog, "0"), "Delete");
    EXPECT_EQ(adw_message_dialog_get_response_appearance(dialog, "0"), ADW_RESPONSE_DESTRUCTIVE);
    // Close and default responses follow from the roles and not from the order, as Cancel stands
    // in the middle here.
    EXPECT_STREQ(adw_message_dialog_get_close_response(dialog), "1");
    EXPECT_STREQ(adw_message_dialog_get_default_response(dialog), "2");
    EXPECT_EQ(adw_message_dialog_get_response_appearance(dialog, "2"), ADW_RESPONSE_SUGGESTED);

    // The extra reference keeps the window object valid after the dialog closes, so that a late
    // response can still be sent to it.
    auto kept = GObjectPtr<GtkWindow>::share(window);
    type_into(window, {{"Escape"}});
    ASSERT_TRUE(run_until([&] { return !answers(recorder).empty(); }));
    EXPECT_TRUE(run_until([&] { return !gtk_widget_get_visible(GTK_WIDGET(kept.get())); }));
    // A click that still reaches the closing dialog raises nothing.
    adw_message_dialog_response(ADW_MESSAGE_DIALOG(kept.get()), "2");
    // Cancelling a request that was answered must not add a Dismissed after the real answer.
    kuv::gtk::cancel_dialog(5);
    // A wrong second answer might arrive through the main loop, so it gets time to appear before
    // the answers are compared.
    run_for(std::chrono::milliseconds(50));
    EXPECT_EQ(answers(recorder), (Answers{{5, result::Response{1}}}));
}

// Enter takes the button with the default role although it is second, giving Response{1}. The
// second alert has no cancel button, so Escape has no position to answer and gives Dismissed
// instead of Response{0}.
TEST_F(Dialogs, EnterChoosesTheDefaultButtonAndAnAlertWithoutCancelEscapesAsDismissed) {
    EventRecorder recorder;
    kuv::gtk::present_dialog(6, AlertRequest{"Saved", std::nullopt, {{"Later", ButtonRole::Destructive}, {"OK", ButtonRole::Default}}, 0},
                             parent);
    GtkWindow* first = wait_for_window("AdwMessageDialog");
    ASSERT_NE(first, nullptr);
    type_into(first, {{"Return"}});
    ASSERT_TRUE(run_until([&] { return answers(recorder).size() == 1; }));
    // Dialogs are found by their type name, so the first must be gone before the next is looked
    // for; otherwise the closing one could be taken for it.
    ASSERT_TRUE(run_until([&] { return shown_window("AdwMessageDialog") == nullptr; }));

    kuv::gtk::present_dialog(7, AlertRequest{"Synced", std::nullopt, {{"OK", ButtonRole::Default}}, 0}, parent);
    GtkWindow* second = wait_for_window("AdwMessageDialog");
    ASSERT_NE(second, nullptr);
    type_into(second, {{"Escape"}});
    ASSERT_TRUE(run_until([&] { return answers(recorder).size() == 2; }));
    EXPECT_EQ(answers(recorder), (Answers{{6, result::Response{1}}, {7, result::Dismissed{}}}));
}

// Three prompts in one recorder: a typed text, an empty one and a closed one. The empty text
// counts as an answer, so a caller can tell it from a dismissal.
TEST_F(Dialogs, APromptAnswersTheTypedTextOnEnterAndDismissedWhenClosed) {
    EventRecorder recorder;
    kuv::gtk::present_dialog(8, PromptRequest{"New list", "Name", "", "Create", "Cancel", std::nullopt}, parent);
    GtkWindow* window = wait_for_window("AdwMessageDialog");
    ASSERT_NE(window, nullptr);
    auto* dialog = ADW_MESSAGE_DIALOG(window);
    // Prompts use the fixed ids "ok" and "cancel" instead of button positions, because their
    // answer is a text and not a number.
    EXPECT_STREQ(adw_message_dialog_get_response_label(dialog, "ok"), "Create");
    EXPECT_STREQ(adw_message_dialog_get_close_response(dialog), "cancel");
    // The letters are typed without clicking anywhere, so the text field must hold the focus as
    // soon as the prompt opens, and Enter in it must act as the OK button.
    type_into(window, {{"h"}, {"i"}, {"Return"}});
    ASSERT_TRUE(run_until([&] { return answers(recorder).size() == 1; }));

    kuv::gtk::present_dialog(9, PromptRequest{"Rename", "Name", "", "Rename", "Cancel", std::nullopt}, parent);
    GtkWindow* empty = wait_for_window("AdwMessageDialog");
    ASSERT_NE(empty, nullptr);
    type_into(empty, {{"Return"}});
    ASSERT_TRUE(run_until([&] { return answers(recorder).size() == 2; }));

    kuv::gtk::present_dialog(10, PromptRequest{"Tag", "Tag", "work", "Add", "Cancel", std::nullopt}, parent);
    GtkWindow* closed = wait_for_window("AdwMessageDialog");
    ASSERT_NE(closed, nullptr);
    // This prompt opened with the text "work"; closing the window drops it and answers Dismissed.
    gtk_window_close(closed);
    ASSERT_TRUE(run_until([&] { return answers(recorder).size() == 3; }));
    EXPECT_EQ(answers(recorder),
              (Answers{{8, result::Text{"hi"}}, {9, result::Text{""}}, {10, result::Dismissed{}}}));
}

TEST_F(Dialogs, CancellingAPendingAlertAnswersDismissedOnceAndClosesIt) {
    EventRecorder recorder;
    kuv::gtk::present_dialog(11, AlertRequest{"Discard?", std::nullopt, {{"Discard", ButtonRole::Destructive}}, 0}, parent);
    GtkWindow* window = wait_for_window("AdwMessageDialog");
    ASSERT_NE(window, nullptr);
    // Held so that a response can be sent to the dialog after it was withdrawn.
    auto kept = GObjectPtr<GtkWindow>::share(window);
    kuv::gtk::cancel_dialog(11);
    // Read directly after cancelling, with no main loop turn between: the dismissal is delivered
    // within the call, while the window may take longer to disappear.
    EXPECT_EQ(answers(recorder), (Answers{{11, result::Dismissed{}}}));
    EXPECT_TRUE(run_until([&] { return !gtk_widget_get_visible(GTK_WIDGET(kept.get())); }));
    // The request already has its answer, so neither a late click nor a second cancel may add
    // another.
    adw_message_dialog_response(ADW_MESSAGE_DIALOG(kept.get()), "0");
    kuv::gtk::cancel_dialog(11);
    kuv::gtk::cancel_dialog(12345);  // unknown: nothing
    run_for(std::chrono::milliseconds(50));
    EXPECT_EQ(answers(recorder).size(), 1u);
}

// Adds a temporary folder and the cleanup of file choosers. Choosers left open go first, then the
// base class removes alerts and the parent window.
class FileDialogs : public Dialogs {
protected:
    // The in-process chooser that GtkFileChooserNative shows without a portal.
    GtkWindow* chooser() { return wait_for_window("GtkFileChooserDialog"); }
    void TearDown() override {
        while (GtkWindow* left = shown_window("GtkFileChooserDialog")) gtk_window_destroy(left);
        Dialogs::TearDown();
    }
    kuv::testing::TempDir folder;
};

TEST_F(FileDialogs, AChosenFileAnswersItsPathAndACancelledChooserDismissed) {
    const auto note = folder.path() / "note.txt";
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the chooser looks for it.
    std::ofstream(note) << "x";
    EventRecorder recorder;
    kuv::gtk::present_dialog(20, kuv::OpenFileRequest{"Import", {"txt", "md"}, false}, parent);
    EXPECT_EQ(shown_window("GtkFileChooserDialog"), nullptr);  // starts on the idle
    GtkWindow* window = chooser();
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(gtk_window_get_title(window), "Import");
    // GTK hands over a reference both to the filter list and to the item taken from it, so they
    // are adopted and not shared, which would leak one reference each.
    auto filters = GObjectPtr<GListModel>::adopt(gtk_file_chooser_get_filters(GTK_FILE_CHOOSER(window)));
    ASSERT_EQ(g_list_model_get_n_items(filters.get()), 1u);
    auto filter = GObjectPtr<GtkFileFilter>::adopt(static_cast<GtkFileFilter*>(g_list_model_get_item(filters.get(), 0)));
    // Both extensions end up in one filter, named after its patterns, so the user sees text and
    // Markdown files together.
    EXPECT_STREQ(gtk_file_filter_get_name(filter.get()), "*.txt, *.md");

    auto file = GObjectPtr<GFile>::adopt(g_file_new_for_path(note.c_str()));
    ASSERT_TRUE(gtk_file_chooser_set_file(GTK_FILE_CHOOSER(window), file.get(), nullptr));
    // The chooser loads the folder in the background, so the selection shows up some time after it
    // is set. Accepting earlier could find no file chosen.
    ASSERT_TRUE(run_until([&] {
        auto chosen = GObjectPtr<GFile>::adopt(gtk_file_chooser_get_file(GTK_FILE_CHOOSER(window)));
        return chosen && g_file_equal(chosen.get(), file.get());
    }));
    gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_ACCEPT);
    ASSERT_TRUE(run_until([&] { return answers(recorder).size() == 1; }));

    kuv::gtk::present_dialog(21, kuv::OpenFolderRequest{"Choose folder"}, parent);
    ASSERT_TRUE(run_until([&] { return shown_window("GtkFileChooserDialog") != nullptr; }));
    // Cancelling the chooser is a regular outcome and answers Dismissed, unlike a request
    // withdrawn by the program, which the next test covers.
    gtk_dialog_response(GTK_DIALOG(chooser()), GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(run_until([&] { return answers(recorder).size() == 2; }));
    EXPECT_EQ(answers(recorder), (Answers{{20, result::Files{{note.string()}}}, {21, result::Dismissed{}}}));
}

// A withdrawn file request stays silent, whereas cancelling an alert answers Dismissed. It is
// withdrawn once before its idle start and once while the chooser is open.
TEST_F(FileDialogs, AWithdrawnRequestShowsNothingAndAnswersNothing) {
    EventRecorder recorder;
    kuv::gtk::present_dialog(30, kuv::SaveFileRequest{"Export", "planner.json", "", {"json"}}, parent);
    kuv::gtk::cancel_dialog(30);
    // The chooser starts on the idle, so the main loop has to run for a while before its absence
    // means anything.
    run_for(std::chrono::milliseconds(200));
    EXPECT_EQ(shown_window("GtkFileChooserDialog"), nullptr);
    EXPECT_TRUE(answers(recorder).empty());

    // Withdrawn while shown: the chooser stays, its outcome is dropped.
    kuv::gtk::present_dialog(31, kuv::SaveFileRequest{"Export", "planner.json", "", {"json"}}, parent);
    GtkWindow* window = chooser();
    ASSERT_NE(window, nullptr);
    // The suggested name is filled in, which also shows that this is the chooser of request 31.
    EXPECT_STREQ(gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(window)), "planner.json");
    kuv::gtk::cancel_dialog(31);
    // The user's outcome comes after the withdrawal and must be dropped, so the list of answers
    // stays empty.
    gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_CANCEL);
    run_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(answers(recorder).empty());
}

// The framework's presentations through the native tree: a task awaits the
// answer, which arrives once, in native and in scripted mode.
class PresentedDialogs : public Dialogs {
protected:
    void SetUp() override {
        Dialogs::SetUp();
        kuv::testing::install_glib_posters();
        host = gtk_fixed_new();
        gtk_window_set_child(parent, host);
        auto native = std::make_unique<kuv::gtk::NativeTree>();
        // The root is mounted while this function still owns the tree; the next line moves it into
        // the framework.
        native->mount_root(host, 400, 300);
        kuv::install_tree(std::move(native));
        // Leads toolkit events into the framework. The no-target key becomes an empty node id and
        // other keys are unpacked into one. Dialog answers carry the no-target key and so arrive
        // without a node.
        kuv::gtk::set_event_sink([](std::uint64_t key, kuv::Event event) {
            kuv::event_sink(key == kuv::no_target ? std::nullopt : std::optional(kuv::NodeId::unpack(key)),
                            std::move(event));
        });
    }
    void TearDown() override {
        while (auto pending = kuv::present::latest_pending()) kuv::present::respond(pending->first, result::Dismissed{});
        // The tasks write into this fixture's results, so those still waiting are cancelled before
        // the fixture goes away.
        for (const auto id : tasks) kuv::task::cancel(id);
        // The dialog mode outlives the fixture, so a test that switched to scripted mode must not
        // leave it to the next one.
        ASSERT_TRUE(kuv::present::set_dialog_mode(kuv::DialogMode::Native));
        // The sink is taken away before the tree, so that events raised while the tree is removed
        // no longer reach the framework.
        kuv::gtk::set_event_sink({});
        kuv::install_tree(nullptr);
        Dialogs::TearDown();
    }
    // Starts a presentation and a task that waits for it, and returns the request's id for a
    // script to answer. The task is polled until an answer is there, adds it to the results and
    // ends, so one request adds at most one result, in the order of the answers.
    std::uint64_t await(kuv::DialogRequest request) {
        kuv::Presentation presentation = kuv::present::dialog(std::move(request));
        // Read before the presentation is moved into the task.
        const auto id = presentation.id();
        tasks.push_back(kuv::task::spawn([this, presentation = std::move(presentation)](kuv::Context& cx) mutable {
            auto answer = presentation.poll(cx);
            if (!answer) return kuv::Poll::Pending;
            results.push_back(std::move(*answer));
            return kuv::Poll::Ready;
        }));
        return id;
    }

    GtkWidget* host = nullptr;
    std::vector<kuv::TaskId> tasks;
    std::vector<DialogResult> results;
};

TEST_F(PresentedDialogs, NativeModeShowsTheDialogAndTakesItsFirstAnswer) {
    ASSERT_TRUE(kuv::present::set_dialog_mode(kuv::DialogMode::Native));
    const auto id = await(AlertRequest{"Remove server?", std::nullopt,
                                       {{"Remove", ButtonRole::Destructive}, {"Cancel", ButtonRole::Cancel}}, 0});
    GtkWindow* window = wait_for_window("AdwMessageDialog");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(gtk_window_get_transient_for(window), parent);
    auto kept = GObjectPtr<GtkWindow>::share(window);
    // Both buttons respond before the main loop runs. The first response counts and the second is
    // dropped; the kept reference makes sure the window object is still valid for it.
    adw_message_dialog_response(ADW_MESSAGE_DIALOG(window), "0");
    adw_message_dialog_response(ADW_MESSAGE_DIALOG(kept.get()), "1");
    ASSERT_TRUE(run_until([&] { return !results.empty(); }));
    run_for(std::chrono::milliseconds(50));
    EXPECT_EQ(results, std::vector<DialogResult>{result::Response{0}});
    // A script may not answer a request the user has already answered, and the return value tells
    // it so.
    EXPECT_FALSE(kuv::present::respond_from_script(id, result::Dismissed{}));

    // A script answering a shown dialog takes it off the screen.
    await(PromptRequest{"Server name", "", "", "Save", "Cancel", std::nullopt});
    GtkWindow* prompt = wait_for_window("AdwMessageDialog");
    ASSERT_NE(prompt, nullptr);
    // The first request has its answer, so the latest pending one is this prompt.
    ASSERT_TRUE(kuv::present::respond_from_script(kuv::present::latest_pending()->first, result::Text{"home"}));
    EXPECT_TRUE(run_until([&] { return shown_window("AdwMessageDialog") == nullptr; }));
    ASSERT_TRUE(run_until([&] { return results.size() == 2; }));
    // The script's text reaches the waiting task like a typed one, though nobody touched the
    // prompt.
    EXPECT_EQ(results[1], DialogResult(result::Text{"home"}));
}

TEST_F(PresentedDialogs, ScriptedModeShowsNothingAndTakesTheScriptsFirstAnswer) {
    ASSERT_TRUE(kuv::present::set_dialog_mode(kuv::DialogMode::Scripted));
    const auto id = await(kuv::OpenFileRequest{"Import", {"json"}, true});
    // Gives a chooser time to appear, since file dialogs start on the idle; checking at once would
    // prove nothing.
    run_for(std::chrono::milliseconds(100));
    EXPECT_EQ(shown_window("GtkFileChooserDialog"), nullptr);
    EXPECT_EQ(shown_window("AdwMessageDialog"), nullptr);
    // The first script answer is accepted and the second refused, so the task ends with the files
    // and not with the dismissal.
    ASSERT_TRUE(kuv::present::respond_from_script(id, result::Files{{"/tmp/a.json"}}));
    EXPECT_FALSE(kuv::present::respond_from_script(id, result::Dismissed{}));
    ASSERT_TRUE(run_until([&] { return !results.empty(); }));
    run_for(std::chrono::milliseconds(50));
    EXPECT_EQ(results, std::vector<DialogResult>{result::Files{{"/tmp/a.json"}}});
}

} // namespace
