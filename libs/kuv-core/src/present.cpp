/*
 * Presents dialogs as pollable values and routes answers back to them. The first poll records the
 * request in a per-thread table and, in native mode, shows it through the tree; an answer removes
 * the table entry, fills the shared slot and wakes the waiting task. Scripted answers take the
 * same path and also dismiss a dialog that was shown natively.
 */
#include <kuv/base/borrow_cell.hpp>
#include <kuv/base/env.hpp>
#include <kuv/base/panic.hpp>
#include <kuv/base/thread_slot.hpp>
#include <kuv/core/present.hpp>
#include <kuv/core/tree_ops.hpp>

#include <unordered_map>

namespace kuv {
namespace {

struct PendingPresentation {
    DialogRequest request;
    // Shared with the Presentation, so an answer can still be stored if that object is already
    // gone.
    std::shared_ptr<ResponseSlot> slot;
    bool shown_natively = false;
};

// The thread's pending presentations and the dialog mode.
struct DialogState {
    BorrowCell<std::unordered_map<std::uint64_t, PendingPresentation>> dialogs{{}, "kuv: dialog table already in use"};
    std::uint64_t next_dialog = 1;
    std::optional<DialogMode> dialog_mode;  // none until first asked
};

constinit thread_local ThreadSlot<DialogState> t_dialogs{
    "kuv: dialogs used during or after their thread's teardown"};

DialogState& present_state() { return t_dialogs.get(); }

// Records the pending entry; an entry under the same id is replaced and
// dropped after the table was released.
void register_pending(std::uint64_t id, PendingPresentation entry) {
    std::optional<PendingPresentation> replaced;
    auto dialogs = present_state().dialogs.borrow();
    // When the id exists, try_emplace leaves the entry unmoved, so it is still whole for the
    // exchange below.
    auto [it, inserted] = dialogs->try_emplace(id, std::move(entry));
    if (!inserted) replaced = std::exchange(it->second, std::move(entry));
}

std::optional<DialogResult> take_result(ResponseSlot& slot) {
    // Taking the result empties the slot, so one answer is delivered once.
    return std::exchange(*slot.result.borrow(), std::nullopt);
}

} // namespace

Presentation::Presentation(std::uint64_t id, DialogRequest request)
    : m_request(std::move(request)), m_slot(std::make_shared<ResponseSlot>()), m_id(id) {}

std::optional<DialogResult> Presentation::poll(Context& cx) {
    if (auto result = take_result(*m_slot)) return result;
    if (!m_presented) {
        // Set before presenting, so that a later poll does not show the dialog a second time.
        m_presented = true;
        if (!m_request) throw Panic("present spec");
        DialogRequest request = std::move(*m_request);
        m_request.reset();
        const bool native = present::dialog_mode() == DialogMode::Native;
        // Registered before it is shown, because an answer may arrive during the presenting call
        // and must find its entry. The table gets a copy of the request, as the original is moved
        // into the tree.
        register_pending(m_id, {request, m_slot, native});
        if (native) tree::present_dialog(m_id, std::move(request));
    }
    *m_slot->waker.borrow() = cx.waker();
    // Presenting pumps events: an answer may already have arrived, before
    // the waker was stored to hear of it.
    return take_result(*m_slot);
}

namespace present {

Presentation dialog(DialogRequest request) {
    auto& present = present_state();
    return Presentation(present.next_dialog++, std::move(request));
}

void respond(std::uint64_t id, DialogResult result) {
    std::optional<PendingPresentation> entry;
    {
        auto dialogs = present_state().dialogs.borrow();
        auto found = dialogs->find(id);
        // Unknown and already answered ids are ignored, so the first answer wins.
        if (found == dialogs->end()) return;
        entry = std::move(found->second);
        dialogs->erase(found);
    }
    *entry->slot->result.borrow() = std::move(result);
    // The waker is taken out first, so the slot is no longer borrowed when the woken task polls
    // it.
    auto waker = std::exchange(*entry->slot->waker.borrow(), std::nullopt);
    if (waker) waker->wake();
}

bool respond_from_script(std::uint64_t id, DialogResult result) {
    // Empty means no such dialog, which differs from an entry that was not shown natively.
    std::optional<bool> shown_natively;
    {
        auto dialogs = present_state().dialogs.borrow();
        auto found = dialogs->find(id);
        if (found != dialogs->end()) shown_natively = found->second.shown_natively;
    }
    if (!shown_natively) return false;
    // Answering removes the entry first, so a response caused by the dismissal finds nothing and
    // cannot replace the scripted one.
    respond(id, std::move(result));
    if (*shown_natively) tree::dismiss_dialog(id);
    return true;
}

std::optional<std::pair<std::uint64_t, DialogRequest>> latest_pending() {
    auto dialogs = present_state().dialogs.borrow();
    const PendingPresentation* newest = nullptr;
    std::uint64_t newest_id = 0;
    for (const auto& [id, entry] : *dialogs) {
        // The map has no order, so the whole table is scanned for the highest id: with 3, 7 and 5
        // pending, 7 is returned.
        if (newest && id < newest_id) continue;
        newest = &entry;
        newest_id = id;
    }
    if (!newest) return std::nullopt;
    return std::pair{newest_id, newest->request};
}

std::optional<std::pair<std::uint64_t, DialogRequest>> oldest_pending() {
    auto dialogs = present_state().dialogs.borrow();
    const PendingPresentation* oldest = nullptr;
    std::uint64_t oldest_id = 0;
    for (const auto& [id, entry] : *dialogs) {
        // Mirrors the scan above but keeps the lowest id.
        if (oldest && id > oldest_id) continue;
        oldest = &entry;
        oldest_id = id;
    }
    if (!oldest) return std::nullopt;
    return std::pair{oldest_id, oldest->request};
}

DialogMode dialog_mode() {
    auto& present = present_state();
    // The environment is read once per thread, on first use, unless a mode was set; text other
    // than "scripted" gives native dialogs.
    if (!present.dialog_mode)
        present.dialog_mode = env::get_text("KUV_TEST_DIALOGS") == "scripted" ? DialogMode::Scripted : DialogMode::Native;
    return *present.dialog_mode;
}

std::expected<void, std::string> set_dialog_mode(DialogMode mode) {
    // Pending entries remember how they were shown, so the mode may change only when none are
    // left. Setting the current mode again succeeds at any time.
    if (mode != dialog_mode() && !present_state().dialogs.borrow()->empty())
        return std::unexpected("answer pending dialogs with respond before changing dialog_mode");
    present_state().dialog_mode = mode;
    return {};
}

} // namespace present
} // namespace kuv
