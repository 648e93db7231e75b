/*
 * Builds a two-button question from texts resolved up front and turns its answer into a bool. The
 * setters consume the dialog and hand it back, so they chain on a temporary; the run built from it
 * is then polled until it yields the answer.
 */
#include <kuv/pieces/confirm_dialog.hpp>

#include <kuv/base/panic.hpp>
#include <kuv/localization/lookup.hpp>

namespace kuv {

ConfirmDialog::ConfirmDialog(const Text& title_text)
    : title(title_text.get_untracked()), confirm_label(localization::localize("kuv_ok")), cancel_label(localization::localize("kuv_cancel")) {}

ConfirmDialog ConfirmDialog::message(const Text& text) && {
    message_text = text.get_untracked();
    return std::move(*this);
}

ConfirmDialog ConfirmDialog::confirm_label_text(const Text& text) && {
    confirm_label = text.get_untracked();
    return std::move(*this);
}

ConfirmDialog ConfirmDialog::destructive(bool on) && {
    is_destructive = on;
    return std::move(*this);
}

// The order matters: cancel sits at index 0 and confirm at index 1, which is the index
// ConfirmRun::poll takes as a yes.
AlertRequest ConfirmDialog::request() const {
    return {title,
            message_text,
            {{cancel_label, ButtonRole::Cancel},
             {confirm_label, is_destructive ? ButtonRole::Destructive : ButtonRole::Default}},
            0};
}

ConfirmRun ConfirmDialog::run() && { return ConfirmRun(request()); }

std::optional<bool> ConfirmRun::poll(Context& cx) {
    if (m_done) throw Panic("kuv: a confirmation polled after its answer");
    // The request is taken out on the first poll, so later polls go on with the same presentation.
    if (m_request) m_presentation.emplace(present::dialog(*std::exchange(m_request, std::nullopt)));
    auto result = m_presentation->poll(cx);
    if (!result) return std::nullopt;
    m_presentation.reset();
    m_done = true;
    const auto* chosen = std::get_if<dialog_result::Response>(&*result);
    // Cancel, or a result that is no Response at all, counts as false.
    return chosen && chosen->index == 1;
}

} // namespace kuv
