// Checks of what the window actually draws: the displayed properties the
// toolkit reports for an element, and one pixel of a capture taken after
// the step arrived. What the toolkit cannot read is answered as unread.
#include "capture.hpp"
#include "elements.hpp"
#include "steps.hpp"

#include <kuv/core/layout_tree.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/core/window_tree.hpp>
#include <kuv/image/capture_tree.hpp>
#include <kuv/image/tree_ops.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/script-protocol/json_text.hpp>
#include <kuv/script/png.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kuv::script::detail {
namespace {

// Compares what is on screen with what a step expects, in two ways. One check reads the toolkit's
// displayed properties and collects mismatches and unread values over all requested properties
// before it answers. The other waits for the interface to settle and paint, captures the window,
// converts a fraction of the element's extent to a capture pixel, and compares its colour
// channels. Both validate the colour text before they resolve the element, and both fall back to a
// default tolerance when the step names none.
constexpr double default_opacity_tolerance = 0.05;
// Applied to translation and frame size, in the units the toolkit reports them in.
constexpr double default_geometry_tolerance = 1.0;
// A distance per 8-bit channel: with an expected red of 200, a found 140 passes (60 away) and 130
// fails (70 away).
constexpr std::uint8_t default_channel_tolerance = 64;

// One displayed property compared with its expected value.
void compare_displayed(CheckFindings& findings, std::string_view name, std::optional<double> displayed,
                       std::optional<double> expected, double tolerance) {
    // A property the step does not mention is skipped, even if the toolkit could not read it.
    if (!expected) return;
    if (!displayed) return findings.unread(name);
    // The limit itself still passes: a width of 101 against 100 with tolerance 1 is no mismatch.
    if (std::abs(*displayed - *expected) > tolerance)
        findings.mismatch(fmt::format("displayed {} {:.3f} ≠ expected {:.3f} ±{}", name, *displayed, *expected,
                                      decimal_text(tolerance)));
}

// The node's frame in main-window coordinates.
std::optional<Rect> frame_in_window(NodeId node) {
    return with_tree([&](LayoutTree& layout, WindowTree& windows) -> std::optional<Rect> {
        const auto frame = layout.frame(node);
        if (!frame) return std::nullopt;
        const auto offset = layout.offset_to_ancestor(node, windows.main_window());
        // Without an offset to the main window the layout's own frame is returned unchanged.
        if (!offset) return frame;
        return Rect{offset->x, offset->y, frame->width, frame->height};
    });
}

// The main window's frame; a window whose node has no frame of its own is
// taken at its size from its own origin.
std::optional<Rect> main_window_frame() {
    const auto window = tree::try_main_window();
    if (!window) return std::nullopt;
    if (auto frame = tree::frame(*window)) return frame;
    const auto size = tree::main_window_size();
    if (!size) return std::nullopt;
    return Rect{0, 0, size->width, size->height};
}

// Turns a coordinate into an index without an out-of-range cast, which C++ leaves undefined.
std::uint64_t pixel_index(double value) {
    // Written as a negated comparison so that NaN, for which each ordering test is false, also
    // gives 0.
    if (!(value >= 0)) return 0;
    // The literal is 2 to the power 64, the first value that no longer fits, so larger coordinates
    // are clamped to the maximum.
    if (value >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

// The pixel nearest a fraction of the element's extent. A point that
// rounds onto the element's far edge, which belongs to the next pixel,
// reads the element's last one.
std::uint64_t pixel_at(double fraction, double start, double extent, double scale) {
    // With start 5, extent 10 and scale 2, the fraction 0.5 gives pixel 20. The fraction 0.99
    // gives 29.8, which rounds to 30.
    const std::uint64_t at = pixel_index(std::round((fraction * extent + start) * scale));
    const std::uint64_t end = pixel_index(std::round((start + extent) * scale));
    // In that example `end` is also 30, so 0.99 and 1.0 both read pixel 29. Fractions above 1 are
    // left alone, as they ask for a point beyond the element, and the test for 0 keeps the
    // subtraction from wrapping.
    return fraction <= 1.0 && end > 0 && at == end ? end - 1 : at;
}

}  // namespace

// Collects findings for each property the step names, so one answer can report several differences
// at once.
Response assert_displayed(const op::AssertDisplayed& step) {
    std::optional<std::array<std::uint8_t, 3>> background;
    if (step.background) {
        background = colour_of(*step.background);
        if (!background)
            return Response::error(
                fmt::format("assert_displayed: {} is not #rrggbb", script::quoted(*step.background)), false);
    }
    const auto node = resolve_element(step.id);
    if (!node) return node.error();
    // Pending effects may still change the displayed properties, so they run before the state is
    // read.
    drain_effects();
    // An element without a displayed state is treated as one with empty properties, so each
    // requested check ends as unread and not as a mismatch.
    const DisplayedState state = displayed_state(*node).value_or(DisplayedState{});
    const double opacity_tolerance = step.tolerance.value_or(default_opacity_tolerance);
    // A tolerance given by the step replaces both defaults: 0.2 then holds for opacity as well as
    // for width.
    const double geometry_tolerance = step.tolerance.value_or(default_geometry_tolerance);
    // Reads one member of an optional value and passes absence on, which `compare_displayed`
    // reports as unread.
    const auto part = [](const auto& present, auto read) -> std::optional<double> {
        if (!present) return std::nullopt;
        return read(*present);
    };

    CheckFindings findings;
    compare_displayed(findings, "opacity", state.opacity, step.opacity, opacity_tolerance);
    compare_displayed(findings, "translation", part(state.translation, [](ev::Point p) { return p.x; }), step.tx,
                       geometry_tolerance);
    compare_displayed(findings, "translation", part(state.translation, [](ev::Point p) { return p.y; }), step.ty,
                       geometry_tolerance);
    compare_displayed(findings, "frame", part(state.frame, [](Rect r) { return r.width; }), step.width, geometry_tolerance);
    compare_displayed(findings, "frame", part(state.frame, [](Rect r) { return r.height; }), step.height,
                       geometry_tolerance);
    if (background) {
        const auto& shown = state.background;
        // Dividing by 255 brings the expected channel to the 0 to 1 scale of the displayed colour:
        // hex 80 is 128, about 0.502. The default tolerance of 0.05 is then nearly 13 steps of
        // 255.
        compare_displayed(findings, "background", part(shown, [](DisplayedColor c) { return c.red; }),
                           (*background)[0] / 255.0, opacity_tolerance);
        compare_displayed(findings, "background", part(shown, [](DisplayedColor c) { return c.green; }),
                           (*background)[1] / 255.0, opacity_tolerance);
        compare_displayed(findings, "background", part(shown, [](DisplayedColor c) { return c.blue; }),
                           (*background)[2] / 255.0, opacity_tolerance);
    }
    return findings.answer(step.id, false);
}

// Takes a capture once the interface has settled and painted, and checks a single pixel of it.
Response sample_pixel(const op::SamplePixel& step, std::uint32_t request) {
    const auto expected = colour_of(step.color);
    if (!expected)
        return Response::error(fmt::format("sample_pixel: {} is not #rrggbb", script::quoted(step.color)), false);
    // Asked before the waits, since without snapshot support there would be nothing to read after
    // them.
    const bool snapshots =
        with_tree([](CaptureTree& capture) { return capture.snapshot_supported() != SupportLevel::Unsupported; });
    if (!snapshots) return success_with_unread({"pixel"});
    if (auto busy = settled(); !busy) return busy.error();
    // The request number ties the wait to this step, so an older paint is not taken for the
    // current state.
    if (auto painted = await_paint(std::nullopt, request, {"sample_pixel readiness", "waiting for a render checkpoint"});
        !painted)
        return painted.error();

    // Resolved after the waits, because the tree may have changed while the step was waiting.
    const auto node = resolve_element(step.id);
    if (!node) return node.error();
    const std::string id = script::quoted(step.id);
    const auto element = frame_in_window(*node);
    if (!element) return Response::error(fmt::format("{} has no frame", id), true);
    const auto window = main_window_frame();
    if (!window) return Response::error("the window has no frame", true);
    const auto png = tree::capture_window();
    if (!png) return Response::error(fmt::format("sample_pixel capture: {}", png.error()), true);
    const auto image = png::parse_chunks(*png);
    if (!image) return success_with_unread({"pixel"});

    // Capture pixels per window unit, taken from the widths and used for both axes: a capture 1600
    // wide of a window 800 wide gives 2. The lower bound of 1 avoids a division by zero.
    const double scale = double(image->width) / std::max(window->width, 1.0);
    // The capture begins at the window's corner, so the window's origin is subtracted from the
    // element's. `step.x` and `step.y` are fractions of the element's size.
    const std::uint64_t px = pixel_at(step.x, element->x - window->x, element->width, scale);
    const std::uint64_t py = pixel_at(step.y, element->y - window->y, element->height, scale);
    const auto pixel = png::decode_pixels(*image, px, py);
    // Two levels of result: an outer failure means the pixels could not be decoded, while an empty
    // inner value means the position lies outside the image.
    if (!pixel) return success_with_unread({"pixel"});
    if (!*pixel) return Response::error(fmt::format("{}: ({}, {}) is outside the capture", id, px, py), false);

    const std::uint8_t tolerance = step.tolerance.value_or(default_channel_tolerance);
    // Red sits in the lowest byte, then green, then blue: the value 0x332211 becomes 11, 22, 33 in
    // hex, the order in which `colour_of` lists the expected channels.
    const std::array<std::uint8_t, 3> found{std::uint8_t(**pixel & 0xff), std::uint8_t((**pixel >> 8) & 0xff),
                                            std::uint8_t((**pixel >> 16) & 0xff)};
    for (std::size_t channel = 0; channel < 3; ++channel) {
        // The first channel out of tolerance ends the check, and the message shows the whole
        // colour found. The comparison is signed, so a channel that is too dark counts like one
        // that is too bright.
        if (std::abs(int(found[channel]) - int((*expected)[channel])) > tolerance)
            return Response::error(fmt::format("{} at ({}, {}): #{:02x}{:02x}{:02x} ≠ {}", id, decimal_text(step.x),
                                               decimal_text(step.y), found[0], found[1], found[2], step.color),
                                   true);
    }
    return Response::success();
}

}  // namespace kuv::script::detail
