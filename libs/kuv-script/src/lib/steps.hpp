// The executor's operations, one function per op, grouped by family into
// steps_*.cpp, and the helpers those families share. Each operation is one
// short attempt on the main thread: it acts and answers, or answers a
// failure whose retryable flag says whether waiting can help.
#pragma once

#include <kuv/script-protocol/response.hpp>
#include <kuv/script-protocol/step.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::script::detail {

// Shared helpers (step_support.cpp)

inline Response answer_of(std::expected<void, Response> outcome) {
    return outcome ? Response::success() : std::move(outcome.error());
}

// The if_present rule of tap, select and context_menu: with the flag set,
// the step first waits for settled transitions, then succeeds at once
// without acting when no node carries the identifier. None: go on.
std::optional<Response> if_present_answer(std::string_view id, bool if_present);

// A success that names the native properties nobody could read, so a
// conformance run can report them as unproven; plain without any.
Response success_with_unread(const std::vector<std::string>& unread);

// What a check of several properties found: the names it could not read
// (each once) and the differences it saw.
class CheckFindings {
public:
    void unread(std::string_view name);
    void mismatch(std::string text) { m_mismatches.push_back(std::move(text)); }
    // Success listing the unread names, or "{id}: {mismatches joined by "; "}".
    Response answer(std::string_view id, bool retryable) const;

private:
    std::vector<std::string> m_unread;
    std::vector<std::string> m_mismatches;
};

// The catalog message in the active locale, with every member of `args` as
// a named argument (numbers as numbers, strings as texts, anything else as
// its compact JSON text).
std::string localize_with_args(std::string_view key, const std::optional<Arguments>& args);

// A step's text reference: the message of `key` when present, else `text`,
// else the empty text.
std::string referenced_text(const std::optional<std::string>& text, const std::optional<std::string>& key,
                            const std::optional<Arguments>& args);

// The text without the isolation marks U+2068 and U+2069, which the
// localiser puts around inserted values; steps compare texts without them.
std::string strip_isolates(std::string_view text);

// An optional text as messages write it: None, or Some("text") quoted.
std::string optional_text(const std::optional<std::string>& text);

// The shortest plain decimal that reads back as the same number: 1 for 1.0,
// 0.1 for 0.1, never an exponent.
std::string decimal_text(double value);

// Pointer, key and gesture steps (steps_pointer.cpp)
Response scroll_to(const op::ScrollTo& step);
Response tap(const op::Tap& step);
Response key(const op::Key& step);
Response press(const op::Press& step);
Response long_press(const op::LongPress& step);
Response double_tap(const op::DoubleTap& step);
Response hover(const op::Hover& step);
Response touches(const op::Touches& step);
Response pointer(const op::Pointer& step);
Response drag(const op::Drag& step);
Response pan(const op::Pan& step);
Response pinch(const op::Pinch& step);
Response rotate(const op::Rotate& step);

// The drop step (steps_drop.cpp)
Response drop(const op::Drop& step);

// Value and activation steps (steps_values.cpp)
Response submit(const op::Submit& step);
Response input(const op::Input& step);
Response set_value(const op::SetValue& step);
Response toggle(const op::Toggle& step);
Response activate(const op::Activate& step);
Response select(const op::Select& step);

// Element assertions (steps_assert.cpp)
Response assert_visible(const op::AssertVisible& step);
Response assert_missing(const op::AssertMissing& step);
Response assert_hidden(const op::AssertHidden& step);
Response assert_text(const op::AssertText& step);
Response assert_value(const op::AssertValue& step);
Response assert_frame(const op::AssertFrame& step);
Response assert_native(const op::AssertNative& step);
Response assert_no_placeholders(const op::AssertNoPlaceholders& step);
Response assert_focused(const op::AssertFocused& step);
Response focus(const op::Focus& step);

// List, outline and undo steps (steps_lists.cpp)
Response reorder(const op::Reorder& step);
Response delete_row(const op::DeleteRow& step);
Response swipe_row(const op::SwipeRow& step);
Response expand(const op::Expand& step);
Response tree_move(const op::TreeMove& step);
Response undo(const op::Undo& step);
Response redo(const op::Redo& step);

// Pixel checks and screenshots (steps_pixels.cpp, steps_screenshot.cpp)
Response assert_displayed(const op::AssertDisplayed& step);
// The request number names the paint that a capture waits for.
Response sample_pixel(const op::SamplePixel& step, std::uint32_t request);
Response screenshot(const op::Screenshot& step, std::uint32_t request);

// Menu steps (steps_menus.cpp)
Response context_menu(const op::ContextMenu& step);
Response menu(const op::Menu& step);

// The web_eval step (steps_web.cpp)
Response web_eval(const op::WebEval& step);

// The toolbar step (steps_toolbar.cpp)
Response toolbar(const op::Toolbar& step);

// Routes, links and announcements (steps_routes.cpp)
Response navigate(const op::Navigate& step);
Response deep_link(const op::DeepLink& step);
Response open_url(const op::OpenUrl& step);
Response nav_back(const op::NavBack& step);
Response assert_route(const op::AssertRoute& step);
Response assert_opened_url(const op::AssertOpenedUrl& step);
Response assert_announced(const op::AssertAnnounced& step);

// The accessibility audit (steps_audit.cpp)
Response a11y_audit(const op::A11yAudit& step);

// Windows, dialogs and presentation (steps_windows.cpp)
Response close_window(const op::CloseWindow& step);
Response dialog_mode(const op::SetDialogMode& step);
Response assert_not_presented(const op::AssertNotPresented& step);
Response assert_presented(const op::AssertPresented& step);
Response respond(const op::Respond& step);
Response size_class(const op::SetSizeClass& step);
Response resize(const op::Resize& step);
Response pause(const op::Pause& step);
Response expect_exit(const op::ExpectExit& step);

}  // namespace kuv::script::detail
