// A yes-or-no question: an alert with a cancel and a confirm button whose
// awaited answer is true only when the confirm button was chosen. The labels
// take the language active when the record is made.
//
//   auto asking = ConfirmDialog("Remove the server?").destructive().run();
//   ... in a task: if (auto yes = asking.poll(cx)) { if (*yes) remove(); }
#pragma once

#include <kuv/core/present.hpp>
#include <kuv/core/task.hpp>
#include <kuv/pieces/text.hpp>

#include <optional>
#include <string>

namespace kuv {

class ConfirmRun;

struct ConfirmDialog {
    std::string title;
    std::string confirm_label;
    std::string cancel_label;
    std::optional<std::string> message_text;
    bool is_destructive = false;

    explicit ConfirmDialog(const Text& title_text);
    ConfirmDialog message(const Text& text) &&;
    ConfirmDialog confirm_label_text(const Text& text) &&;
    ConfirmDialog destructive(bool on = true) &&;

    // The alert: cancel first (the close response), confirm second.
    AlertRequest request() const;
    ConfirmRun run() &&;
};

// The pending question; the first poll presents it.
class ConfirmRun {
public:
    explicit ConfirmRun(AlertRequest request) : m_request(std::move(request)) {}
    // True when the confirm button was chosen; none while unanswered.
    // Polling again after the answer is a programming error.
    std::optional<bool> poll(Context& cx);

private:
    std::optional<AlertRequest> m_request;
    std::optional<Presentation> m_presentation;
    bool m_done = false;
};

} // namespace kuv
