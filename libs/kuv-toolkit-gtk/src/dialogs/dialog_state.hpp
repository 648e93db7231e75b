// What answers the pending dialogs of the thread: one responder per alert or
// prompt, and the ids of the file dialogs that have not finished.
#pragma once

#include <kuv/base/borrow_cell.hpp>
#include <kuv/core/dialog.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>

namespace kuv::gtk::detail {

// Shared by the dialog's "response" handler and the pending table; the first
// answer counts.
struct DialogResponder {
    std::uint64_t request = 0;
    WeakRef<GtkWindow> dialog;
    bool answered = false;
};

struct DialogState {
    BorrowCell<std::unordered_map<std::uint64_t, std::shared_ptr<DialogResponder>>> responders{
        {}, "kuv-toolkit-gtk: dialog responders already in use"};
    BorrowCell<std::set<std::uint64_t>> file_requests{{}, "kuv-toolkit-gtk: file requests already in use"};
    // The file choosers of the thread until they answer; a cancelled request
    // keeps its chooser on the screen, but its outcome is dropped.
    BorrowCell<std::unordered_map<std::uint64_t, GObjectPtr<GtkNativeDialog>>> choosers{
        {}, "kuv-toolkit-gtk: file choosers already in use"};
};

DialogState& dialog_state();

// Registers a responder for the dialog under the request id (one already
// there is replaced and dropped).
std::shared_ptr<DialogResponder> new_dialog_responder(std::uint64_t request, GtkWindow* dialog);

// Delivers the first answer, forgets the responder and closes the dialog
// when it still exists; later answers are dropped.
void answer_dialog(DialogResponder& responder, DialogResult result);

void present_file_dialog(std::uint64_t request, const DialogRequest& dialog, GtkWindow* parent);
// Forgets a file request; its chooser goes unless it is on the screen.
void withdraw_file_dialog(std::uint64_t request);

} // namespace kuv::gtk::detail
