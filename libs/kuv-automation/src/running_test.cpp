/*
 * Holds a thread's conformance state: the running test, its note, the captured URLs and
 * announcements, and a reset callback. Beginning a test stores its record, clears the note and
 * runs the reset; ending it removes the record and runs the reset again. The fields are borrowed
 * one by one and let go before the callback runs, so the callback can borrow them itself.
 */
#include <kuv/automation/conformance.hpp>
#include <kuv/base/borrow_cell.hpp>
#include <kuv/base/thread_slot.hpp>

namespace kuv::conformance {

namespace {

// The running test and what it captures.
struct ConformanceState {
    BorrowCell<std::optional<std::string>> note{{}, "kuv: conformance note already in use"};
    // An empty optional means the capture is off; an empty vector means it is on with nothing
    // captured yet.
    BorrowCell<std::optional<std::vector<std::string>>> opened_urls{{}, "kuv: opened-URL capture already in use"};
    BorrowCell<std::optional<std::vector<std::string>>> announcements{{}, "kuv: announcement capture already in use"};
    BorrowCell<std::optional<TestRecord>> current{{}, "kuv: current conformance test already in use"};
    BorrowCell<std::shared_ptr<const std::function<void()>>> reset{{}, "kuv: conformance reset already in use"};
};

constinit thread_local ThreadSlot<ConformanceState> t_conformance{
    "kuv: conformance state used during or after its thread's teardown"};

ConformanceState& conformance_state() { return t_conformance.get(); }

// Runs the reset callback through a reference of its own, so it may use
// the conformance state.
bool run_reset() {
    const auto reset = *conformance_state().reset.borrow();
    if (!reset) return false;
    (*reset)();
    return true;
}

std::vector<std::string> copy_of(BorrowCell<std::optional<std::vector<std::string>>>& capture) {
    auto captured = capture.borrow();
    // A capture that is off and one that is on but empty both read as an empty list.
    return captured->value_or(std::vector<std::string>{});
}

} // namespace

bool begin_test(TestRecord record) {
    // Outlives the borrow below, so destroying the old record, with the callables it holds, can't
    // meet a borrowed cell.
    std::optional<TestRecord> previous;
    {
        auto current = conformance_state().current.borrow();
        previous = std::exchange(*current, std::move(record));
    }
    // Cleared before the reset, so a note the reset sets is kept for the new test.
    conformance_state().note.borrow()->reset();
    return run_reset();
}

void end_test() {
    std::optional<TestRecord> previous;
    {
        auto current = conformance_state().current.borrow();
        previous = std::exchange(*current, std::nullopt);
    }
    // The record is already gone here, so current_test gives nullopt inside this reset.
    run_reset();
}

std::optional<TestRecord> current_test() { return *conformance_state().current.borrow(); }

void set_reset_callback(std::shared_ptr<const std::function<void()>> callback) {
    *conformance_state().reset.borrow() = std::move(callback);
}

// Turning the capture on while it is on starts both lists afresh and drops what they held.
void set_capture(bool on) {
    auto& state = conformance_state();
    *state.opened_urls.borrow() = on ? std::optional(std::vector<std::string>{}) : std::nullopt;
    *state.announcements.borrow() = on ? std::optional(std::vector<std::string>{}) : std::nullopt;
}

bool capture_opened_url(std::string_view url) {
    auto urls = conformance_state().opened_urls.borrow();
    // False tells open_url to go on and open the URL itself.
    if (!*urls) return false;
    (*urls)->emplace_back(url);
    return true;
}

void capture_announcement(std::string_view text) {
    auto announced = conformance_state().announcements.borrow();
    if (*announced) (*announced)->emplace_back(text);
}

std::vector<std::string> opened_urls() { return copy_of(conformance_state().opened_urls); }

std::vector<std::string> announcements() { return copy_of(conformance_state().announcements); }

void set_note(std::string note) { *conformance_state().note.borrow() = std::move(note); }

// Leaves nullopt behind, so a note is handed out once.
std::optional<std::string> take_note() { return std::exchange(*conformance_state().note.borrow(), std::nullopt); }

} // namespace kuv::conformance
