// The toolbar step: an item of the window's toolbar operated through the
// program's own item records (text, toggle, segment or press), or the
// navigation surface's search field standing in for the search item.
#include "steps.hpp"

#include <kuv/core/pump.hpp>
#include <kuv/menu/menu_actions.hpp>
#include <kuv/menu/toolbar.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/script-protocol/json_text.hpp>
#include <kuv/window/edit_commands.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace kuv::script::detail {
namespace {

constexpr std::string_view search_item = "kuv::search";

Response search_in_navigation(NodeId field, const std::optional<std::string>& text, bool submit) {
    // This check comes before any event is posted, so a plain press leaves the search field as it
    // was.
    if (!text)
        return Response::error("toolbar: kuv::search rides the navigation surface here, which takes text (or key) only",
                               false);
    // The change is posted before the submission, so the field's handlers get the text first. Both
    // are queued before the single drain.
    post_event(field, ev::SearchChanged{*text});
    if (submit) post_event(field, ev::SearchSubmitted{*text});
    drain_effects();
    return Response::success();
}

Response send_toolbar_value(std::uint64_t command, ToolbarValue value) {
    set_toolbar_item_value(command, value);
    drain_effects();
    return Response::success();
}

}  // namespace

Response toolbar(const op::Toolbar& step) {
    std::optional<std::string> text = step.text;
    // A key takes precedence over literal text; from here on, only the local text is consulted.
    if (step.key) text = localize_with_args(*step.key, step.args);

    const auto items = toolbar::published_items();
    const auto found = std::ranges::find(items, step.item, &ToolbarItemSpec::id);
    const std::string item = script::quoted(step.item);
    if (found == items.end()) {
        // Reached only when no published item has this id, so a published search item wins over
        // the navigation surface's field.
        if (step.item == search_item) {
            if (const auto field = search_field_for_current_window())
                return search_in_navigation(*field, text, step.submit);
        }
        // A missing item is retryable, since it may be published later; the refusals that follow
        // are final.
        return Response::error(fmt::format("toolbar: no item {}", item), true);
    }
    if (!found->enabled) return Response::error(fmt::format("toolbar: {} is disabled", item), false);
    const std::uint64_t command = found->action;
    // An action of 0 stands for no command, so there would be nothing to send a value to.
    if (command == 0) return Response::error(fmt::format("toolbar: {} has no command", item), false);

    if (std::holds_alternative<toolbar_kind::Toggle>(found->kind) && !step.on && !text)
        return Response::error(fmt::format("toolbar: {} is a toggle — say `on: true` or `on: false`", item), false);
    if (const auto* segmented = std::get_if<toolbar_kind::Segmented>(&found->kind)) {
        if (!step.index) return Response::error(fmt::format("toolbar: {} is segmented — say `index: <n>`", item), false);
        // Indexes start at zero: with 3 segments, 2 is accepted and 3 is refused.
        if (*step.index >= segmented->options.size())
            return Response::error(fmt::format("toolbar: {} has {} segments, asked for {}", item,
                                               segmented->options.size(), *step.index),
                                   false);
        // A segmented item is finished here, so text, submit and on have no effect on it.
        return send_toolbar_value(command, toolbar_value::Selection{*step.index});
    }
    if (step.submit && !text)
        return Response::error(fmt::format("toolbar: submitting {} needs `text:` (or `key:`)", item), false);
    if (text) {
        toolbar::input_text(command, toolbar_value::Text{*text});
        if (step.submit) {
            // Draining here lets the handlers of the new text finish before the submission reaches
            // the same command; without it, they could see the submission with stale state.
            drain_effects();
            set_toolbar_item_value(command, toolbar_value::Submit{*text});
        }
        drain_effects();
        return Response::success();
    }
    // Text has already been handled, so it wins over on. With neither given, the item is simply
    // pressed.
    if (step.on) return send_toolbar_value(command, toolbar_value::Flag{*step.on});
    menu::dispatch_action(command);
    drain_effects();
    return Response::success();
}

}  // namespace kuv::script::detail
