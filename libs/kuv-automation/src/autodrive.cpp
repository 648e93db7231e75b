/*
 * Drives a UI from a script of steps separated by semicolons, each a target with an optional verb
 * and value split off by colons. The whole script is cut into steps first, then they run in order:
 * the target "shot" writes a window capture to a file, and other targets are looked up by element
 * id and acted on by their verb. A step that can't be carried out is skipped and the steps after
 * it still run.
 */
#include <kuv/automation/autodrive.hpp>
#include <kuv/base/decimal.hpp>
#include <kuv/base/log.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/image/tree_ops.hpp>

#include <charconv>
#include <fstream>

namespace kuv::autodrive {
namespace {

constexpr std::string_view kLogTarget = "kuv_core";

std::optional<std::int64_t> parse_index(std::string_view text) {
    // One sign at most: "+-3" is no number.
    if (text.starts_with('+')) {
        // std::from_chars takes a leading minus but no plus, so the plus is cut off here and "+3"
        // reads as 3.
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
    }
    if (text.empty() || text.starts_with('+')) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text, so "3x" fails, and so does a value beyond 64 bits.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Splits at the first colon: "0:-120" gives x 0 and y -120. A missing value, a missing colon or a
// half that is no decimal gives a zero offset, so the drag still posts its events but stays in
// place.
ev::Point drag_offset(const std::optional<std::string>& value) {
    if (!value) return {};
    const auto colon = value->find(':');
    if (colon == std::string::npos) return {};
    const auto dx = parse_decimal(std::string_view(*value).substr(0, colon));
    const auto dy = parse_decimal(std::string_view(*value).substr(colon + 1));
    if (!dx || !dy) return {};
    return {*dx, *dy};
}

void pump() {
    flush_events();
    run_deferred();
}

void snapshot(const std::string& path) {
    const auto png = tree::capture_window();
    if (!png) {
        log::warn(kLogTarget, "kuv autodrive: snapshot failed: {}", png.error());
        return;
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
}

std::optional<ev::Point> centre(NodeId node) {
    const auto frame = with_tree_unpumped([&](LayoutTree& tree) { return tree.frame(node); });
    // Pumped after the tree callback has returned, so handlers and deferred work don't run inside
    // it.
    pump();
    if (!frame) return std::nullopt;
    // The frame's origin is left out, so the point is relative to the node: a 200 by 100 frame at
    // 10, 20 gives 100, 50.
    return ev::Point{frame->width / 2, frame->height / 2};
}

void drag(NodeId node, const std::optional<std::string>& value) {
    const auto at = centre(node);
    if (!at) return;
    const auto offset = drag_offset(value);
    const ev::Point moved{at->x + offset.x, at->y + offset.y};
    post_event(node, ev::Pan{*at, {}, ev::Phase::Began});
    post_event(node, ev::Pan{moved, offset, ev::Phase::Changed});
    post_event(node, ev::Pan{moved, offset, ev::Phase::Ended});
}

void perform(NodeId node, const Step& step) {
    // The caller must have checked that the step has a verb.
    const auto& verb = *step.verb;
    const auto& value = step.value;
    if (verb == "tap") {
        if (const auto at = centre(node)) post_event(node, ev::Tap{*at});
    } else if (verb == "drag") {
        drag(node, value);
    } else if (verb == "press") {
        post_event(node, ev::Clicked{});
    } else if (!value) {
        // The verbs below need a value, so without one they do nothing, the same as an unknown
        // verb.
        return;
    } else if (verb == "text") {
        tree::set_text_and_notify(node, *value);
    } else if (verb == "value") {
        post_event(node, ev::ValueChanged{parse_decimal(*value).value_or(0.0)});
    } else if (verb == "toggle") {
        post_event(node, ev::SwitchChanged{*value == "true"});
    } else if (verb == "select") {
        post_event(node, ev::Selected{parse_index(*value).value_or(-1)});
    }
}

} // namespace

std::vector<Step> parse(std::string_view steps) {
    std::vector<Step> parsed;
    while (!steps.empty()) {
        const auto end = steps.find(';');
        const auto text = steps.substr(0, end);
        // The npos case is needed because npos + 1 wraps to 0, which would give the same text back
        // and loop forever.
        steps = end == std::string_view::npos ? std::string_view{} : steps.substr(end + 1);
        if (text.empty()) continue;
        Step step;
        const auto first = text.find(':');
        step.target = std::string(text.substr(0, first));
        if (first != std::string_view::npos) {
            const auto rest = text.substr(first + 1);
            const auto second = rest.find(':');
            step.verb = std::string(rest.substr(0, second));
            // Only the first two colons split, so "b:drag:0:-120" keeps "0:-120" as its value.
            if (second != std::string_view::npos) step.value = std::string(rest.substr(second + 1));
        }
        parsed.push_back(std::move(step));
    }
    return parsed;
}

void run(std::string_view steps) {
    for (const auto& step : parse(steps)) {
        if (step.target == "shot") {
            auto path = step.verb.value_or("");
            // Joins a path that the parser split at its colon: "shots/a" and "b.png" become
            // "shots/a:b.png" again.
            if (step.value) path += ":" + *step.value;
            snapshot(path);
            continue;
        }
        const auto node = tree::find_by_element_id(step.target);
        if (!node) {
            log::warn(kLogTarget, "kuv autodrive: id {} not found", step.target);
            continue;
        }
        if (step.verb) perform(*node, step);
    }
}

} // namespace kuv::autodrive
