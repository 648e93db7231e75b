// Windows, dialogs and presentation: closing windows, the pending
// presentations a script answers, and the layout's size class.
#include "elements.hpp"
#include "steps.hpp"

#include <kuv/ambient/ambient.hpp>
#include <kuv/base/utf8_lossy.hpp>
#include <kuv/core/present.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/window_tree.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/script-protocol/json_text.hpp>
#include <kuv/spec/assets.hpp>
#include <kuv/window/windows.hpp>

#include <fmt/format.h>

#include <array>
#include <cmath>

namespace kuv::script::detail {
namespace {

// Indexed by the numeric value of WidthClass, so the names must stay in the order of its
// enumerators; height_names depends on HeightClass in the same way.
constexpr std::array<std::string_view, 5> width_names{"Compact", "Medium", "Expanded", "Large", "ExtraLarge"};
constexpr std::array<std::string_view, 3> height_names{"Compact", "Medium", "Expanded"};

// The same lambda serves each kind of request, so a kind added to the variant needs a title member
// too.
std::string title_of(const DialogRequest& request) {
    return std::visit([](const auto& asked) { return asked.title; }, request);
}

// Matches the lower-case spelling of the script exactly. An empty result means an unknown name,
// which size_class turns into an error listing the accepted ones.
std::optional<WidthClass> width_class_named(std::string_view name) {
    if (name == "compact") return WidthClass::Compact;
    if (name == "medium") return WidthClass::Medium;
    if (name == "expanded") return WidthClass::Expanded;
    if (name == "large") return WidthClass::Large;
    if (name == "extra-large") return WidthClass::ExtraLarge;
    return std::nullopt;
}

std::optional<HeightClass> height_class_named(std::string_view name) {
    if (name == "compact") return HeightClass::Compact;
    if (name == "medium") return HeightClass::Medium;
    if (name == "expanded") return HeightClass::Expanded;
    return std::nullopt;
}

// The measured width class of a width; not-a-number is Compact.
WidthClass width_class_of(double width) {
    // Tested from the widest down, so each bound belongs to the wider class: 840 is Expanded,
    // while 839.5 falls through to Medium. Not-a-number fails every comparison and so reaches the
    // last return.
    if (width >= 1600) return WidthClass::ExtraLarge;
    if (width >= 1200) return WidthClass::Large;
    if (width >= 840) return WidthClass::Expanded;
    if (width >= 600) return WidthClass::Medium;
    return WidthClass::Compact;
}

std::string size_class_report(const std::optional<SizeClass>& size_class) {
    if (!size_class) return "None";
    // Doubled braces print as single ones, giving for example Some(SizeClass { width: Medium,
    // height: Expanded }).
    return fmt::format("Some(SizeClass {{ width: {}, height: {} }})", width_names[std::size_t(size_class->width)],
                       height_names[std::size_t(size_class->height)]);
}

// A relative path answered to a file dialog lands in the scratch directory.
std::string scripted_path(std::string_view path) {
    // A path starting with a slash is kept as written. The joined path goes through the lossy
    // conversion because a file system path need not be valid UTF-8.
    if (path.starts_with('/')) return std::string(path);
    return utf8::lossy((scratch_dir() / std::string(path)).string());
}

// The first field present decides, in the order dismiss, text, path, button, so a step with both
// text and button answers with the text. A step with none of them dismisses.
DialogResult presentation_answer(const op::Respond& step) {
    if (step.dismiss) return dialog_result::Dismissed{};
    if (step.text) return dialog_result::Text{*step.text};
    if (step.path) return dialog_result::Files{{scripted_path(*step.path)}};
    if (step.button) return dialog_result::Response{*step.button};
    return dialog_result::Dismissed{};
}

}  // namespace

// Without a name the step closes the window the user is in, which is the
// main window only when nothing else is in front.
Response close_window(const op::CloseWindow& step) {
    // A name that matches no window leaves this empty; nothing is dismissed and the step still
    // succeeds, so closing a window that has already gone is not an error.
    const auto window = step.window ? windows::find(*step.window) : windows::key_window();
    if (window) windows::dismiss(*window);
    drain_effects();
    return Response::success();
}

Response dialog_mode(const op::SetDialogMode& step) {
    const auto mode = step.mode == script::DialogMode::scripted ? kuv::DialogMode::Scripted : kuv::DialogMode::Native;
    if (auto refused = present::set_dialog_mode(mode); !refused) return Response::error(refused.error(), false);
    return Response::success();
}

Response assert_not_presented(const op::AssertNotPresented&) {
    // An unanswered presentation is a retryable error, which gives one that is still closing time
    // to go away.
    const auto pending = present::oldest_pending();
    if (!pending) return Response::success();
    return Response::error(
        fmt::format("unanswered presentation: {}", script::quoted(title_of(pending->second))), true);
}

Response assert_presented(const op::AssertPresented& step) {
    const auto pending = present::oldest_pending();
    if (!pending) return Response::error("no modal presented", true);
    // Without a title, any pending presentation satisfies the step.
    if (!step.title) return Response::success();
    // Only the oldest pending presentation is compared, the same one respond would answer.
    // Isolates are removed from both titles so that they do not affect the match.
    const std::string found = strip_isolates(title_of(pending->second));
    if (found == strip_isolates(*step.title)) return Response::success();
    return Response::error(
        fmt::format("modal title {} != expected {}", script::quoted(found), script::quoted(*step.title)), true);
}

Response respond(const op::Respond& step) {
    const auto pending = present::oldest_pending();
    if (!pending) return Response::error("no modal to respond to", true);
    // Answers one presentation per step: with two pending, the older is answered here and the
    // other needs a further respond. The drain afterwards runs the effects of the answer before
    // the next step.
    present::respond_from_script(pending->first, presentation_answer(step));
    drain_effects();
    return Response::success();
}

Response size_class(const op::SetSizeClass& step) {
    // Auto drops the override and returns before the height is looked at.
    if (step.width == "auto") {
        ambient::clear_size_class_override();
        drain_effects();
        return Response::success();
    }
    const auto width = width_class_named(step.width);
    if (!width)
        return Response::error(
            fmt::format("size_class: unknown width {} (auto|compact|medium|expanded|large|extra-large)",
                        script::quoted(step.width)),
            false);
    // A missing height means Expanded, so this is empty only when a height was given but not
    // recognised. The error below relies on that when it dereferences step.height.
    const auto height = step.height ? height_class_named(*step.height) : HeightClass::Expanded;
    if (!height)
        return Response::error(
            fmt::format("size_class: unknown height {} (compact|medium|expanded)", script::quoted(*step.height)),
            false);
    // Set only once both names are recognised, so a bad height leaves the previous size class in
    // force.
    ambient::set_size_class_override({*width, *height});
    drain_effects();
    return Response::success();
}

Response resize(const op::Resize& step) {
    if (!transitions_settled()) return Response::error("ui transitions still settling", true);
    // Cleared before the window is resized, so that an earlier size_class step does not stand in
    // for the class measured from the window.
    ambient::clear_size_class_override();
    drain_effects();
    // Without both dimensions, the step only removes the override.
    if (!step.width || !step.height) return Response::success();
    // The main window takes the content size asked for, as a user's drag of
    // its edge would give it, also where no window manager runs; the check
    // below waits until the layout has caught up.
    with_tree([&](WindowTree& windows) {
        windows.set_window_state(windows.main_window(), WindowSizeRequest{*step.width, *step.height});
    });
    // Only the width class is checked: a request for 700x500 succeeds once the window reports
    // Medium, whatever its height class. Until then the error is retryable, and each attempt sends
    // the size request again.
    const WidthClass expected = width_class_of(*step.width);
    const auto current = ambient::current_size_class();
    if (current && current->width == expected) return Response::success();
    return Response::error(
        fmt::format("resize to {}x{} wants width {}, window reports {} (a width within a few points of a breakpoint "
                    "can fall the other side of it once safe-area insets come out — aim for mid-bucket)",
                    decimal_text(*step.width), decimal_text(*step.height), width_names[std::size_t(expected)],
                    size_class_report(current)),
        true);
}

// Neither pause nor expect_exit does any work here; both succeed at once.
Response pause(const op::Pause&) { return Response::success(); }
Response expect_exit(const op::ExpectExit&) { return Response::success(); }

}  // namespace kuv::script::detail
