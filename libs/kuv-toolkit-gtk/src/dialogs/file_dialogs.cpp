// Open, folder and save dialogs as GtkFileChooserNative (GtkFileDialog needs
// GTK 4.10). Each starts on the idle after the request, so the request can
// still be withdrawn before anything is shown.
#include "dialog_state.hpp"

#include "../lib/toolkit_state.hpp"

#include <kuv/base/overloaded.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace kuv::gtk::detail {
namespace {

// The file choosers of the thread until they answer; a cancelled request
// keeps its chooser on the screen, but its outcome is dropped.
using Choosers = std::unordered_map<std::uint64_t, GObjectPtr<GtkNativeDialog>>;

// Code that shows or releases a chooser lets go of this borrow first, as GTK may run handlers that
// need the map again.
BorrowCell<Choosers>& choosers_cell() {
    thread_local BorrowCell<Choosers> choosers{{}, "kuv-toolkit-gtk: file choosers already in use"};
    return choosers;
}

// Borrows its strings from the request, so it is valid only as long as that request. A null title
// marks a request that is not a file dialog.
struct ChooserSpec {
    const std::string* title = nullptr;
    GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
    bool multiple = false;
    const std::string* initial_name = nullptr;
    const std::vector<std::string>* extensions = nullptr;
};

// Reduces the three file requests to one set of chooser options. Alerts and prompts fall to the
// last case, whose null title makes the caller return without a chooser.
ChooserSpec spec_of(const DialogRequest& dialog) {
    return std::visit(Overloaded{
                          [](const OpenFileRequest& open) {
                              return ChooserSpec{&open.title, GTK_FILE_CHOOSER_ACTION_OPEN, open.multiple, nullptr,
                                                 &open.extensions};
                          },
                          [](const OpenFolderRequest& folder) {
                              return ChooserSpec{&folder.title, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER};
                          },
                          [](const SaveFileRequest& save) {
                              return ChooserSpec{&save.title, GTK_FILE_CHOOSER_ACTION_SAVE, false, &save.initial_name,
                                                 &save.extensions};
                          },
                          [](const auto&) { return ChooserSpec{}; },
                      },
                      dialog);
}

// One filter accepting every extension of the request ("*.png", "*.jpg");
// without extensions the chooser keeps its default filtering.
void set_file_filters(GtkFileChooser* chooser, const std::vector<std::string>& extensions) {
    if (extensions.empty()) return;
    GtkFileFilter* filter = gtk_file_filter_new();
    std::vector<std::string> patterns;
    // The patterns serve twice: each is added to the filter, and joined they form its visible
    // name, such as "*.png, *.jpg".
    for (const auto& extension : extensions) patterns.push_back(fmt::format("*.{}", extension));
    for (const auto& pattern : patterns) gtk_file_filter_add_pattern(filter, pattern.c_str());
    gtk_file_filter_set_name(filter, fmt::format("{}", fmt::join(patterns, ", ")).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
    // The chooser holds its own reference to the filter, so the one from its creation is given up
    // here.
    g_object_unref(filter);
}

// The local paths chosen, in order; items without a local path are skipped
// and bytes that are not UTF-8 become U+FFFD.
std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
    std::vector<std::string> paths;
    // Both the list and each item fetched from it come with a reference of their own, which the
    // adopting pointers release.
    auto files = GObjectPtr<GListModel>::adopt(gtk_file_chooser_get_files(chooser));
    const guint count = files ? g_list_model_get_n_items(files.get()) : 0;
    for (guint i = 0; i < count; ++i) {
        auto file = GObjectPtr<GFile>::adopt(static_cast<GFile*>(g_list_model_get_item(files.get(), i)));
        char* path = file ? g_file_get_path(file.get()) : nullptr;
        if (!path) continue;
        // Makes a new string even when the path was valid already, so both strings are freed.
        char* text = g_utf8_make_valid(path, -1);
        paths.emplace_back(text);
        g_free(text);
        g_free(path);
    }
    return paths;
}

// Runs once the user has answered. The chooser is moved out of the map so that its reference is
// dropped at return, after the borrow. No paths means dismissed, which covers a cancel as well as
// a choice in which no item had a local path.
void file_dialog_finished(std::uint64_t request, std::vector<std::string> paths) {
    GObjectPtr<GtkNativeDialog> chooser;
    {
        auto choosers = choosers_cell().borrow();
        if (auto found = choosers->find(request); found != choosers->end()) {
            chooser = std::move(found->second);
            choosers->erase(found);
        }
    }
    // Withdrawn by the framework: the outcome is dropped.
    if (toolkit_state().dialog_nodes.borrow()->erase(request) == 0) return;
    DialogResult result = dialog_result::Dismissed{};
    if (!paths.empty()) result = dialog_result::Files{std::move(paths)};
    deliver_event(no_target, ev::DialogAnswered{request, std::move(result)});
}

// Runs on the idle and does nothing if the request was withdrawn meanwhile. The map keeps the
// reference, so the plain pointer stays usable after the borrow ends, and showing happens outside
// it.
void start_chooser(std::uint64_t request) {
    if (!toolkit_state().dialog_nodes.borrow()->contains(request)) return;
    GtkNativeDialog* chooser = nullptr;
    {
        auto choosers = choosers_cell().borrow();
        if (auto found = choosers->find(request); found != choosers->end()) chooser = found->second.get();
    }
    if (chooser) gtk_native_dialog_show(chooser);
}

} // namespace

// Prepares the chooser, registers it and leaves showing it to the idle. Both the request mark and
// the map entry must be in place by then, because start_chooser looks for each of them.
void present_file_dialog(std::uint64_t request, const DialogRequest& dialog, GtkWindow* parent) {
    const ChooserSpec spec = spec_of(dialog);
    if (!spec.title) return;
    auto chooser = GObjectPtr<GtkNativeDialog>::adopt(GTK_NATIVE_DIALOG(
        gtk_file_chooser_native_new(spec.title->c_str(), parent, spec.action, nullptr, nullptr)));
    gtk_native_dialog_set_modal(chooser.get(), TRUE);
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser.get());
    gtk_file_chooser_set_select_multiple(files, spec.multiple);
    if (spec.initial_name && !spec.initial_name->empty()) gtk_file_chooser_set_current_name(files, spec.initial_name->c_str());
    if (spec.extensions) set_file_filters(files, *spec.extensions);
    connect<void(GtkNativeDialog*, int)>(chooser.get(), "response", [request](GtkNativeDialog* chooser, int response) {
        std::vector<std::string> paths;
        if (response == GTK_RESPONSE_ACCEPT) paths = chosen_paths(GTK_FILE_CHOOSER(chooser));
        file_dialog_finished(request, std::move(paths));
    });
    // This mark means an answer is still wanted; withdrawing erases it, and the response handler
    // delivers only if it was there.
    toolkit_state().dialog_nodes.borrow()->insert(request);
    std::optional<GObjectPtr<GtkNativeDialog>> replaced;
    {
        auto choosers = choosers_cell().borrow();
        auto [at, inserted] = choosers->try_emplace(request, std::move(chooser));
        // When the id is already taken, try_emplace leaves its argument unmoved, so `chooser` can
        // still be moved here. The earlier chooser is released after the borrow.
        if (!inserted) replaced = std::exchange(at->second, std::move(chooser));
    }
    defer_idle([request] { start_chooser(request); });
}

// Erasing the mark is enough to silence a visible chooser, which stays in the map until its
// response removes it. One not yet shown is taken out at once, and its pending idle then finds no
// mark.
void withdraw_file_dialog(std::uint64_t request) {
    toolkit_state().dialog_nodes.borrow()->erase(request);
    // Declared ahead of the borrow so that it is destroyed after it: locals go in reverse order,
    // and the chooser is released with the map free again.
    GObjectPtr<GtkNativeDialog> unshown;
    auto choosers = choosers_cell().borrow();
    if (auto found = choosers->find(request); found != choosers->end() && !gtk_native_dialog_get_visible(found->second.get())) {
        unshown = std::move(found->second);
        choosers->erase(found);
    }
}

} // namespace kuv::gtk::detail
