// Dialogs whose answer a main-thread task awaits.
//
// `present::dialog` numbers a request; the first poll of the returned
// `Presentation` records it as pending and, in native mode, shows it through
// the tree. The answer arrives from the toolkit (a `DialogAnswered` event
// drained by the pump) or from a script (`respond_from_script`) and wakes the
// awaiting task. In scripted mode (`KUV_TEST_DIALOGS=scripted`) nothing is
// shown and scripts answer the newest pending request.
#pragma once

#include <kuv/base/borrow_cell.hpp>
#include <kuv/core/dialog.hpp>
#include <kuv/core/task.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace kuv {

enum class DialogMode : std::uint8_t { Native = 0, Scripted = 1 };

// Shared between a presentation and its pending entry.
struct ResponseSlot {
    BorrowCell<std::optional<DialogResult>> result{{}, "kuv: dialog answer already in use"};
    BorrowCell<std::optional<Waker>> waker{{}, "kuv: dialog waker already in use"};
};

class Presentation final {
public:
    Presentation(std::uint64_t id, DialogRequest request);

    std::uint64_t id() const noexcept { return m_id; }
    // The answer, or none while it is pending (the first poll presents it).
    std::optional<DialogResult> poll(Context& cx);

private:
    std::optional<DialogRequest> m_request;
    std::shared_ptr<ResponseSlot> m_slot;
    std::uint64_t m_id;
    bool m_presented = false;
};

namespace present {

Presentation dialog(DialogRequest request);

// Completes the pending presentation; late or repeated answers are ignored.
void respond(std::uint64_t id, DialogResult result);

// Answers on behalf of a script and takes a native presentation away; false
// when nothing with that id is pending.
bool respond_from_script(std::uint64_t id, DialogResult result);

// The pending presentation with the largest id, with a copy of its request.
std::optional<std::pair<std::uint64_t, DialogRequest>> latest_pending();
// The pending presentation with the smallest id: the one waiting longest.
std::optional<std::pair<std::uint64_t, DialogRequest>> oldest_pending();

// Resolved from `KUV_TEST_DIALOGS` on first use.
DialogMode dialog_mode();

// Refused while presentations are pending and the mode would change.
std::expected<void, std::string> set_dialog_mode(DialogMode mode);

} // namespace present

} // namespace kuv
