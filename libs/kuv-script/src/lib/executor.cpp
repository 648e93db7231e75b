// One attempt of a step's operation. Each operation is one short,
// non-blocking try: it acts and answers, or answers a failure whose
// retryable flag says whether waiting can help.
#include "elements.hpp"
#include "steps.hpp"
#include "conformance/run_parts.hpp"

#include <kuv/script/engine.hpp>
#include <kuv/script/memory.hpp>

#include <kuv/core/tree_access.hpp>
#include <kuv/element-ids/element_id.hpp>
#include <kuv/script-protocol/catalog.hpp>


namespace kuv::script {
namespace {

// Answers with the whole catalog as data. A catalog that fails to load is a final failure, so the
// driver gets its error text at once instead of after the step's time-out.
Response id_catalog() {
    const auto catalog = ElementIdCatalog::get([] { return element_id::registry(); });
    if (!catalog) return Response::error(catalog.error(), false);
    Response answer = Response::success();
    answer.data = (*catalog)->to_value();
    return answer;
}

// Lists the identifiers mounted at the moment of this attempt, read in one tree access. An empty
// list is still a success, so this step does not wait for elements to appear.
Response id_mounted() {
    Response answer = Response::success();
    answer.data = Json(with_tree([](NodeTree& nodes) { return nodes.mounted_element_ids(); }));
    return answer;
}

// Visitor with one overload for each kind of step record. std::visit needs a call that fits every
// alternative, so a new record without an overload here stops the build instead of failing at run
// time. The object is made anew for each attempt and its operators are const, so nothing can be
// remembered here from one attempt to the next.
struct Executor {
    // Stays the same through all attempts of one run_on_main call. Only the two steps that read
    // painted pixels pass it on.
    std::uint32_t request;

    Response operator()(const op::IdCatalog&) const { return id_catalog(); }
    Response operator()(const op::IdMounted&) const { return id_mounted(); }
    // Waits without blocking: a missing element or a frame without area answers a retryable
    // failure, and run_on_main repeats the attempt until the element shows or the step's time-out
    // has passed.
    Response operator()(const op::WaitFor& step) const {
        return detail::answer_of(detail::require_visible_frame(step.id));
    }
    // Each attempt drains the pending effects before it looks, so the repeated attempts also move
    // the interface towards being idle.
    Response operator()(const op::WaitIdle&) const { return detail::answer_of(detail::settled()); }
    Response operator()(const op::MemoryUsage& step) const { return memory_usage(step.fail_if_above); }
    // The samples need a connection to be written on, which an executor does not have. The server
    // therefore takes this step out in answer_line before it reaches the main thread, and only a
    // caller that runs the step by another way gets this answer. It is final, as no later attempt
    // would have a connection either.
    Response operator()(const op::MemoryWatch&) const {
        return Response::error("memory_watch requires a transport connection", false);
    }
    // From here on the record goes to its handler in detail, whose answer is returned as it is.
    // The handler runs on the main thread, so one that slept or waited would hold up the
    // interface, and past the wait in run_on_main the step would be reported as a stall. To wait
    // for something, it should answer a retryable failure and be called again.
    Response operator()(const op::Tap& step) const { return detail::tap(step); }
    Response operator()(const op::Key& step) const { return detail::key(step); }
    Response operator()(const op::Press& step) const { return detail::press(step); }
    Response operator()(const op::LongPress& step) const { return detail::long_press(step); }
    Response operator()(const op::DoubleTap& step) const { return detail::double_tap(step); }
    Response operator()(const op::Hover& step) const { return detail::hover(step); }
    Response operator()(const op::Touches& step) const { return detail::touches(step); }
    Response operator()(const op::Pointer& step) const { return detail::pointer(step); }
    Response operator()(const op::Drag& step) const { return detail::drag(step); }
    Response operator()(const op::Drop& step) const { return detail::drop(step); }
    Response operator()(const op::Pan& step) const { return detail::pan(step); }
    Response operator()(const op::Pinch& step) const { return detail::pinch(step); }
    Response operator()(const op::Rotate& step) const { return detail::rotate(step); }
    Response operator()(const op::Submit& step) const { return detail::submit(step); }
    Response operator()(const op::Input& step) const { return detail::input(step); }
    Response operator()(const op::SetValue& step) const { return detail::set_value(step); }
    // Shows why an acting handler must take care with the retryable flag: run_on_main repeats the
    // whole operation, so a toggle that flipped the switch and then answered a retryable failure
    // would flip it back on the next attempt. Whatever may still need waiting for has to be
    // checked before acting.
    Response operator()(const op::Toggle& step) const { return detail::toggle(step); }
    Response operator()(const op::Activate& step) const { return detail::activate(step); }
    Response operator()(const op::Select& step) const { return detail::select(step); }
    // For an assertion the retryable flag decides its meaning: with it the condition has until the
    // step's time-out to come true, without it the first look is the verdict.
    Response operator()(const op::AssertVisible& step) const { return detail::assert_visible(step); }
    Response operator()(const op::AssertMissing& step) const { return detail::assert_missing(step); }
    Response operator()(const op::AssertHidden& step) const { return detail::assert_hidden(step); }
    Response operator()(const op::AssertText& step) const { return detail::assert_text(step); }
    Response operator()(const op::AssertValue& step) const { return detail::assert_value(step); }
    Response operator()(const op::Focus& step) const { return detail::focus(step); }
    Response operator()(const op::AssertFocused& step) const { return detail::assert_focused(step); }
    Response operator()(const op::Reorder& step) const { return detail::reorder(step); }
    Response operator()(const op::DeleteRow& step) const { return detail::delete_row(step); }
    Response operator()(const op::SwipeRow& step) const { return detail::swipe_row(step); }
    Response operator()(const op::Expand& step) const { return detail::expand(step); }
    Response operator()(const op::TreeMove& step) const { return detail::tree_move(step); }
    Response operator()(const op::Undo& step) const { return detail::undo(step); }
    Response operator()(const op::Redo& step) const { return detail::redo(step); }
    Response operator()(const op::ContextMenu& step) const { return detail::context_menu(step); }
    Response operator()(const op::Menu& step) const { return detail::menu(step); }
    Response operator()(const op::Navigate& step) const { return detail::navigate(step); }
    Response operator()(const op::DeepLink& step) const { return detail::deep_link(step); }
    Response operator()(const op::OpenUrl& step) const { return detail::open_url(step); }
    Response operator()(const op::NavBack& step) const { return detail::nav_back(step); }
    Response operator()(const op::AssertRoute& step) const { return detail::assert_route(step); }
    Response operator()(const op::AssertOpenedUrl& step) const { return detail::assert_opened_url(step); }
    Response operator()(const op::AssertAnnounced& step) const { return detail::assert_announced(step); }
    Response operator()(const op::CloseWindow& step) const { return detail::close_window(step); }
    Response operator()(const op::SetDialogMode& step) const { return detail::dialog_mode(step); }
    Response operator()(const op::AssertNotPresented& step) const { return detail::assert_not_presented(step); }
    Response operator()(const op::AssertPresented& step) const { return detail::assert_presented(step); }
    Response operator()(const op::Respond& step) const { return detail::respond(step); }
    Response operator()(const op::SetSizeClass& step) const { return detail::size_class(step); }
    Response operator()(const op::Resize& step) const { return detail::resize(step); }
    Response operator()(const op::Pause& step) const { return detail::pause(step); }
    Response operator()(const op::ExpectExit& step) const { return detail::expect_exit(step); }
    Response operator()(const op::Toolbar& step) const { return detail::toolbar(step); }
    Response operator()(const op::AssertDisplayed& step) const { return detail::assert_displayed(step); }
    // Passes the request number on so that repeated attempts ask about one and the same paint
    // checkpoint. A new number for each attempt would give each its own checkpoint, and a paint
    // that came between two attempts would not count for the later one.
    Response operator()(const op::SamplePixel& step) const { return detail::sample_pixel(step, request); }
    Response operator()(const op::Screenshot& step) const { return detail::screenshot(step, request); }
    Response operator()(const op::A11yAudit& step) const { return detail::a11y_audit(step); }
    Response operator()(const op::AssertFrame& step) const { return detail::assert_frame(step); }
    Response operator()(const op::AssertNative& step) const { return detail::assert_native(step); }
    Response operator()(const op::AssertNoPlaceholders& step) const { return detail::assert_no_placeholders(step); }
    Response operator()(const op::WebEval& step) const { return detail::web_eval(step); }
    Response operator()(const op::ScrollTo& step) const { return detail::scroll_to(step); }
    // The record is left unnamed because the handler needs nothing from it.
    Response operator()(const op::Tests&) const { return detail::list_tests(); }
    Response operator()(const op::RunTests& step) const { return detail::run_tests(step); }
};

}  // namespace

// The step is held by value for the length of the call, and handlers see its record by reference,
// so one that posts work for later has to copy what it needs. The answer carries no evidence of
// element use; run_step adds that, so callers who want it must go through run_step.
Response execute_step(Step step, std::uint32_t request) { return std::visit(Executor{request}, step.record()); }

}  // namespace kuv::script
