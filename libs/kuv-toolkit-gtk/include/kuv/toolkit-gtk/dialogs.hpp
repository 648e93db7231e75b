// The questions the framework asks under a request id: alerts, text prompts
// and the file dialogs. Each request is answered exactly once, as a
// `DialogAnswered` event for no node carrying the id: by the user, or as
// `Dismissed` when the framework withdraws it. Later answers for the same id
// (a late "response", a click that still reaches a closing dialog) are
// dropped.
//
// libadwaita 1.2 and GTK 4.8 have no AdwAlertDialog and no GtkFileDialog:
// alerts and prompts are AdwMessageDialogs, file dialogs GtkFileChooserNative.
//
//   kuv::gtk::present_dialog(7, kuv::AlertRequest{"Delete list?", ...}, parent);
//   kuv::gtk::cancel_dialog(7);  // answers Dismissed unless already answered
#pragma once

#include <kuv/core/dialog.hpp>

#include <gtk/gtk.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace kuv::gtk {

// Shows the dialog over the parent (none: without a parent). An alert or a
// prompt is shown at once; a file dialog starts on the next idle.
void present_dialog(std::uint64_t request, const DialogRequest& dialog, GtkWindow* parent);

// Answers a pending alert or prompt `Dismissed` and closes it; a pending
// file dialog's later outcome is dropped. An unknown id does nothing.
void cancel_dialog(std::uint64_t request);

// An alert's response id as the position of its button: a signed decimal
// with an optional sign; none for anything else or an overflow.
std::optional<std::int64_t> parse_response_id(std::string_view id);

} // namespace kuv::gtk
