// What answers the pending dialogs of the thread: one responder per alert or
// prompt, and the file dialogs that have not finished, both kept in the
// renderer's state under their presentation ids.
#pragma once

#include "dialog_responder.hpp"

#include <kuv/core/dialog.hpp>

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>

namespace kuv::gtk::detail {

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
