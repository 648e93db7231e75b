// The screenshot step: waits until the window has painted after the step
// arrived and, when asked, captures it in the process as PNG; the answer's
// revision is how many frames the window has painted by then.
#include "capture.hpp"
#include "elements.hpp"
#include "steps.hpp"

#include <kuv/base/base64.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/image/capture_tree.hpp>
#include <kuv/image/tree_ops.hpp>
#include <kuv/script-protocol/json_text.hpp>
#include <kuv/window/windows.hpp>

#include <fmt/format.h>

#include <atomic>

namespace kuv::script::detail {
namespace {

// Failed captures in a row answered as retryable before giving up.
constexpr std::uint32_t capture_retries = 30;

// The captures of this process, kept across steps: a run of failures, and
// whether any capture ever succeeded or a run already ended in giving up.
std::atomic<std::uint32_t> failed_captures{0};
bool captured_once = false;
bool capture_given_up = false;

Response unsupported() {
    failed_captures = 0;
    if (!captured_once) capture_given_up = true;
    Response answer = Response::success();
    answer.screenshot_unsupported = true;
    return answer;
}

Response capture_failed() {
    if (!captured_once && capture_given_up) return unsupported();
    if (failed_captures.fetch_add(1) < capture_retries)
        return Response::error("the window has nothing to capture yet", true);
    return unsupported();
}

std::expected<Png, std::string> capture(std::optional<NodeId> window) {
    if (!window) return tree::capture_window();
    return with_tree([&](CaptureTree& tree) { return tree.capture_dialog(*window); });
}

}  // namespace

Response screenshot(const op::Screenshot& step, std::uint32_t request) {
    if (auto busy = settled(); !busy) return busy.error();
    std::optional<NodeId> window;
    if (step.window) {
        window = windows::find(*step.window);
        if (!window) return Response::error(fmt::format("no window {}", script::quoted(*step.window)), true);
    }
    if (auto painted = await_paint(window, request, {"screenshot readiness", "waiting for screenshot render checkpoint"});
        !painted)
        return painted.error();

    Response answer = Response::success();
    answer.capture_revision = with_tree([&](CaptureTree& tree) { return tree.painted_frames(window); });
    if (!step.in_process) return answer;
    const auto png = capture(window);
    if (!png) return capture_failed();
    failed_captures = 0;
    captured_once = true;
    answer.png_base64 = base64::encode({reinterpret_cast<const char*>(png->data()), png->size()});
    return answer;
}

}  // namespace kuv::script::detail
