/*
 * Builds toolbar items and converts them into the specs the toolbar registry takes. Conversion
 * does more than copy: it registers a handler for a control that can report something and creates
 * effects that send later changes of state as item updates, so it has to run under the owner that
 * should end them. For choices and toggles, the handler and the effect share the last value the
 * native control is known to show, which keeps a user's own change from being echoed back.
 */
#include <kuv/pieces/toolbar.hpp>

#include <kuv/base/overloaded.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/localization/lookup.hpp>
#include <kuv/pieces/context_menu.hpp>
#include <kuv/pieces/property_effect.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/tracking.hpp>

#include <algorithm>

namespace kuv {

namespace {

std::string resolved(const std::optional<Text>& text) { return text ? text->get_untracked() : std::string(); }

// Keeps an index inside the options: with 3 options, 7 becomes 2. Without options the answer is 0,
// and the test comes first because size() - 1 would wrap.
std::uint64_t last_option(const toolbar_control::Choice& choice, std::uint64_t index) {
    return choice.options.empty() ? 0 : std::min<std::uint64_t>(index, choice.options.size() - 1);
}

// A value the toolbar reports runs only while the converting owner lives,
// inside that owner.
std::uint64_t register_owned(std::function<void(const ToolbarValue&)> handler) {
    return toolbar::register_handler([owner = current_owner(), handler = std::move(handler)](const ToolbarValue& value) {
        if (owner_is_alive(owner)) with_owner(owner, [&] { handler(value); });
    });
}

// What the native control shows, whether the page sent it or the user set
// it there: the user's own change is never sent back.
template <class T>
void follow_shown(std::function<T()> compute, std::shared_ptr<T> shown, std::function<void(const T&)> send) {
    create_effect(
        [compute = std::move(compute), shown = std::move(shown), send = std::move(send)] {
            // Computed before the comparison on every run, so the sources stay tracked even when
            // nothing is sent. The first run normally ends at the comparison, as shown starts with
            // the value put in the spec.
            T value = compute();
            if (*shown == value) return;
            *shown = value;
            // Untracked, so that what send reads does not make this effect run again.
            untracked([&] { send(value); });
        },
        0);
}

void run(const std::shared_ptr<const std::function<void()>>& action) {
    if (action) (*action)();
}

// Registers the item's handler and follows its sources; answers the
// registry kind and the handler's id.
std::pair<ToolbarItemKind, std::uint64_t> convert_control(const ToolbarItem& item, ToolbarKey target) {
    const auto action = item.on_activate;
    // Copies the key and the id, because the effects that hold this closure outlive the item
    // reference.
    const auto send = [target, id = item.id](auto change) { update_toolbar_item(target, {id, std::move(change)}); };
    return std::visit(
        Overloaded{
            [&](const toolbar_control::Button&) -> std::pair<ToolbarItemKind, std::uint64_t> {
                // Without an action there is nothing to call, and 0 takes the place of a handler
                // id.
                if (!action) return {toolbar_kind::Button{}, 0};
                return {toolbar_kind::Button{}, menu::register_handler_scoped([action] { (*action)(); })};
            },
            [&](const toolbar_control::Choice& choice) -> std::pair<ToolbarItemKind, std::uint64_t> {
                const std::uint64_t selected = last_option(choice, choice.selected.get_untracked());
                toolbar_kind::Segmented shown{{}, selected};
                // Option titles are read once here; the effect below follows the selection alone.
                for (const ToolbarOption& option : choice.options) {
                    shown.options.push_back({option.title.get_untracked(), option.icon});
                }
                // Shared by the handler and the effect. When the user picks 2 the handler stores 2
                // here before it sets the signal, so the effect then computes 2, finds it equal
                // and sends nothing. A 2 set by the page finds the old index here and is sent.
                auto shown_index = std::make_shared<std::uint64_t>(selected);
                const std::uint64_t handler =
                    register_owned([signal = choice.selected, action, shown_index](const ToolbarValue& value) {
                        const auto* chosen = std::get_if<toolbar_value::Selection>(&value);
                        // A value of another kind is ignored, leaving both the signal and the
                        // action untouched.
                        if (!chosen) return;
                        *shown_index = chosen->index;
                        signal.set(chosen->index);
                        run(action);
                    });
                // The index is clamped again on each run, so a signal set past the last option
                // selects the last one.
                follow_shown<std::uint64_t>([choice] { return last_option(choice, choice.selected.get()); }, shown_index,
                                            [send](const std::uint64_t& index) { send(toolbar_change::Selection{index}); });
                return {std::move(shown), handler};
            },
            [&](const toolbar_control::SignalToggle& toggle) -> std::pair<ToolbarItemKind, std::uint64_t> {
                const bool on = toggle.on.get_untracked();
                // Plays the part shown_index has for a choice: the user's flag is stored before
                // the signal changes, so it is not sent back.
                auto shown_state = std::make_shared<bool>(on);
                const std::uint64_t handler = register_owned([signal = toggle.on, action, shown_state](const ToolbarValue& value) {
                    const auto* flag = std::get_if<toolbar_value::Flag>(&value);
                    if (!flag) return;
                    *shown_state = flag->on;
                    signal.set(flag->on);
                    run(action);
                });
                follow_shown<bool>([signal = toggle.on] { return signal.get(); }, shown_state,
                                   [send](const bool& now) { send(toolbar_change::Flag{now}); });
                return {toolbar_kind::Toggle{on}, handler};
            },
            [&](const toolbar_control::ComputedToggle& toggle) -> std::pair<ToolbarItemKind, std::uint64_t> {
                // There is no signal to write here. The state can change only through the action,
                // so the handler asks for it and then reads the result.
                const auto computed = toggle.on;
                const bool on = untracked([&] { return (*computed)(); });
                auto shown_state = std::make_shared<bool>(on);
                // The native toggle shows the computed state, never one the page did not take.
                const std::uint64_t handler = register_owned([computed, action, send, shown_state](const ToolbarValue& value) {
                    const auto* flag = std::get_if<toolbar_value::Flag>(&value);
                    if (!flag) return;
                    // The action runs only when the reported flag differs from the computed state,
                    // so a repeated report does not toggle twice.
                    if (flag->on != untracked([&] { return (*computed)(); })) run(action);
                    *shown_state = untracked([&] { return (*computed)(); });
                    // Sent even when nothing changed, because the native control has already
                    // flipped. If the state is off, the user switches it on and the action
                    // declines, the state is still false and this puts the control back to off.
                    send(toolbar_change::Flag{*shown_state});
                });
                follow_shown<bool>([computed] { return (*computed)(); }, shown_state,
                                   [send](const bool& now) { send(toolbar_change::Flag{now}); });
                return {toolbar_kind::Toggle{on}, handler};
            },
            [&](const toolbar_control::Menu& menu) -> std::pair<ToolbarItemKind, std::uint64_t> {
                // The entries are built untracked, so signals read on the way do not become
                // sources of an effect that is running the conversion.
                toolbar_kind::Menu shown{untracked([&] { return menu_entries_scoped(menu.items); })};
                const std::uint64_t handler = action ? menu::register_handler_scoped([action] { (*action)(); }) : 0;
                return {std::move(shown), handler};
            },
            [](const toolbar_control::Label&) -> std::pair<ToolbarItemKind, std::uint64_t> {
                return {toolbar_kind::Label{}, 0};
            },
            [](const toolbar_control::Separator&) -> std::pair<ToolbarItemKind, std::uint64_t> {
                return {toolbar_kind::Separator{}, 0};
            },
        },
        item.kind);
}

} // namespace

ToolbarItem ToolbarItem::make(std::string id, ToolbarControl kind) {
    ToolbarItem item;
    item.id = std::move(id);
    item.kind = std::move(kind);
    return item;
}

ToolbarItem ToolbarItem::button(std::string id, Text title, std::function<void()> activate) {
    ToolbarItem item = make(std::move(id), toolbar_control::Button{});
    item.title = std::move(title);
    // Held through a shared pointer, so copies of the item and the handlers made from it use one
    // and the same function object.
    item.on_activate = std::make_shared<const std::function<void()>>(std::move(activate));
    return item;
}

// Callable only on a temporary or moved item, which it hands on; a named item needs std::move, as
// in sidebar_toggle_item.
ToolbarItem ToolbarItem::symbol(Symbol symbol) && {
    icon = IconSymbol{static_cast<std::uint8_t>(symbol)};
    return std::move(*this);
}

// Only the sidebar goes: hiding the navigation node itself would take every
// column with it.
ToolbarItem sidebar_toggle_item(NodeId node) {
    ToolbarItem item = ToolbarItem::button("kuv::sidebar_toggle", localization::localize("kuv_toggle_sidebar"),
                                           [node] { tree::toggle_sidebar(node); });
    item.placement = ToolbarPlace::Start;
    return std::move(item).symbol(Symbol::Sidebar);
}

// Gives one spec per item, in the same order. Each call registers new handlers and effects under
// the current owner, so a caller that converts repeatedly should give every run an owner of its
// own, as follow_closure_source does.
std::vector<ToolbarItemSpec> toolbar_items_from(const std::vector<ToolbarItem>& items, ToolbarKey target) {
    std::vector<ToolbarItemSpec> specs;
    specs.reserve(items.size());
    for (const ToolbarItem& item : items) {
        ToolbarItemSpec spec;
        spec.id = item.id;
        spec.title = resolved(item.title);
        // A missing tooltip is left unset, while a missing title becomes an empty string.
        if (item.tooltip) spec.tooltip = resolved(item.tooltip);
        spec.icon = item.icon;
        // The kind carries the state as read now; later changes arrive as updates addressed by
        // target and item id.
        std::tie(spec.kind, spec.action) = convert_control(item, target);
        spec.enabled = item.enabled.get_untracked();
        if (item.enabled.is_reactive()) {
            // Sent at its first run: the record may have been made before the bar was mounted.
            property_effect<bool>([flag = item.enabled] { return flag.get(); }, std::nullopt,
                                  [target, id = item.id](const bool& on) {
                                      update_toolbar_item(target, {id, toolbar_change::Enabled{on}});
                                  });
        }
        spec.placement = item.placement;
        specs.push_back(std::move(spec));
    }
    return specs;
}

} // namespace kuv
