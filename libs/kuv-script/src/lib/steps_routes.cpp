// Routes, links and announcements: navigation applied as the application's
// own would, and checks of what the application asked the system to do.
#include "elements.hpp"
#include "steps.hpp"

#include <kuv/ambient/ambient.hpp>
#include <kuv/automation/conformance.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/window_tree.hpp>
#include <kuv/nav/incoming.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/script-protocol/json_text.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace kuv::script::detail {
namespace {

// ["a", "b"], or [] for none.
std::string quoted_list(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += ", ";
        out += script::quoted(texts[i]);
    }
    return out + "]";
}

// Shared by navigate and deep_link. The first drain lets effects that are already queued run
// before the route changes. The second runs those the navigation itself queued, so the next step
// sees their outcome. A refused route returns false straight away.
bool apply_route(std::string_view route) {
    drain_effects();
    if (!nav::apply_route(route)) return false;
    drain_effects();
    return true;
}

// The route a link carries: what follows its scheme, or the whole text.
std::string_view route_of_link(std::string_view url) {
    const auto separator = url.find("://");
    return separator == std::string_view::npos ? url : url.substr(separator + 3);
}

}  // namespace

Response navigate(const op::Navigate& step) {
    // The true passed with the error marks it as retryable, so a route that is not known yet can
    // still succeed on a later attempt.
    if (apply_route(step.value)) return Response::success();
    return Response::error(fmt::format("no route {}", script::quoted(step.value)), true);
}

Response deep_link(const op::DeepLink& step) {
    if (apply_route(route_of_link(step.value))) return Response::success();
    return Response::error(fmt::format("no route for {}", script::quoted(step.value)), true);
}

Response open_url(const op::OpenUrl& step) {
    urls::post_url(step.value);
    return Response::success();
}

Response nav_back(const op::NavBack& step) {
    if (step.native) {
        if (!transitions_settled()) return Response::error("ui transitions still settling", true);
        // When the native back pops nothing, control falls through to the size class check below,
        // just as it does when nav::back() returns false.
        if (with_tree([](WindowTree& windows) { return windows.native_back(); })) return Response::success();
    } else if (nav::back()) {
        drain_effects();
        return Response::success();
    }
    // Nothing popped: on a wide window a split view shows every level anyway.
    const auto size_class = ambient::current_size_class();
    // An unknown size class is treated like Compact: with nothing popped, the step fails.
    if (size_class && size_class->width != WidthClass::Compact) return Response::success();
    return Response::error("nothing to pop", true);
}

Response assert_route(const op::AssertRoute& step) {
    const auto current = nav::current_route();
    if (current == step.value) return Response::success();
    return Response::error(
        fmt::format("expected route {}, current {}", script::quoted(step.value), optional_text(current)), true);
}

Response assert_opened_url(const op::AssertOpenedUrl& step) {
    const auto opened = conformance::opened_urls();
    // One exact match anywhere in the list is enough; order and repeats do not matter.
    if (std::ranges::find(opened, step.value) != opened.end()) return Response::success();
    return Response::error(
        fmt::format("{} was not opened (opened: {})", script::quoted(step.value), quoted_list(opened)), true);
}

Response assert_announced(const op::AssertAnnounced& step) {
    const auto announced = conformance::announcements();
    const std::string expected = strip_isolates(step.value);
    // Isolates are stripped from both sides before comparing, so they cannot cause a mismatch. The
    // error below quotes the texts with their isolates still in place.
    if (std::ranges::any_of(announced, [&](const std::string& text) { return strip_isolates(text) == expected; }))
        return Response::success();
    return Response::error(
        fmt::format("{} was not announced (announced: {})", script::quoted(step.value), quoted_list(announced)),
        true);
}

}  // namespace kuv::script::detail
