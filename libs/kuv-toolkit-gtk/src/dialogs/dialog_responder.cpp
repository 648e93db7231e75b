/*
 * Makes sure each alert or prompt is answered once, whether by its own response or by a cancel
 * from the program. Responders are registered in the thread's toolkit state under the request id;
 * answering takes the entry out, delivers the event and then closes the window. The borrow of that
 * state ends before events are delivered or windows closed, since either may lead back here.
 */
#include "dialog_state.hpp"

#include "../lib/toolkit_state.hpp"

#include <kuv/core/node_id.hpp>
#include <kuv/toolkit-gtk/dialogs.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>

#include <algorithm>
#include <charconv>

namespace kuv::gtk {

namespace detail {

std::shared_ptr<DialogResponder> new_dialog_responder(std::uint64_t request, GtkWindow* dialog) {
    auto responder = std::make_shared<DialogResponder>(DialogResponder{request, WeakRef<GtkWindow>(dialog), false});
    std::shared_ptr<DialogResponder> replaced;
    {
        // The old responder is moved out so that it is released only after the borrow has ended.
        auto responders = toolkit_state().dialog_responders.borrow();
        replaced = std::exchange((*responders)[request], responder);
    }
    return responder;
}

void answer_dialog(DialogResponder& responder, DialogResult result) {
    if (std::exchange(responder.answered, true)) return;
    std::shared_ptr<DialogResponder> registered;
    {
        auto responders = toolkit_state().dialog_responders.borrow();
        // The pointer comparison keeps a replaced responder from erasing the newer one registered
        // under the same id.
        if (auto found = responders->find(responder.request); found != responders->end() && found->second.get() == &responder) {
            registered = std::move(found->second);
            responders->erase(found);
        }
    }
    deliver_event(no_target, ev::DialogAnswered{responder.request, std::move(result)});
    // Closing emits the close response once more; the answered flag drops it.
    if (auto dialog = responder.dialog.get()) gtk_window_close(dialog.get());
}

} // namespace detail

// Alerts and prompts are answered as dismissed, while a file request is withdrawn without an
// event.
void cancel_dialog(std::uint64_t request) {
    std::shared_ptr<detail::DialogResponder> responder;
    {
        auto responders = detail::toolkit_state().dialog_responders.borrow();
        if (auto found = responders->find(request); found != responders->end()) responder = found->second;
    }
    if (responder) detail::answer_dialog(*responder, dialog_result::Dismissed{});
    detail::withdraw_file_dialog(request);
}

// Accepts one optional sign and decimal digits: "+7" gives 7 and "-3" gives -3, while "+-3", ""
// and numbers beyond 64 bits give none. The plus is stripped because from_chars takes only a
// minus.
std::optional<std::int64_t> parse_response_id(std::string_view id) {
    const bool plus = id.starts_with('+');
    if (plus) id.remove_prefix(1);
    const bool minus = id.starts_with('-');
    const std::string_view digits = minus ? id.substr(1) : id;
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    if ((plus && minus) || digits.empty() || !std::all_of(digits.begin(), digits.end(), is_digit)) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), value);
    if (error != std::errc{} || end != id.data() + id.size()) return std::nullopt;
    return value;
}

} // namespace kuv::gtk
