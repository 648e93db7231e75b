/*
 * Mounts a toolbar for a window key and ties it to the current owner, whose cleanup unmounts it. A
 * fixed item list is converted once and only its titles and tooltips are followed, while a
 * reactive source starts with an empty bar that an effect fills and refills. The scope's gate is
 * read once, handed to the mount and then followed for rebuilds. The wrappers let a piece install
 * a toolbar or open a window scope around its content.
 */
#include <kuv/pieces/toolbar.hpp>

#include <kuv/base/cleanup.hpp>
#include <kuv/localization/localizer.hpp>
#include <kuv/pieces/property_effect.hpp>
#include <kuv/pieces/run_owner.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/owner.hpp>

#include "../decorators/inner_node.hpp"
#include "toolbar_scope.hpp"

#include <algorithm>

namespace kuv {

namespace {

using Titles = std::vector<std::pair<std::string, std::optional<std::string>>>;

Titles titles_of(const std::vector<ToolbarItem>& items) {
    Titles titles;
    for (const ToolbarItem& item : items) {
        // A missing title becomes an empty string, but a missing tooltip stays nullopt.
        titles.emplace_back(item.title ? item.title->get() : std::string(),
                            item.tooltip ? std::optional(item.tooltip->get()) : std::nullopt);
    }
    return titles;
}

void follow_closure_source(ToolbarKey target, std::uint64_t toolbar, ToolbarSource source) {
    const Owner owner = create_owner();
    with_owner(owner, [&] {
        create_effect(
            [target, toolbar, source = std::move(source), runs = RunOwner()]() mutable {
                (void)localization::locale_signal().get();
                // The conversion reads titles and states untracked, so this effect reruns for the
                // source and the locale only. Handlers and effects made by the conversion belong
                // to the run's own owner, not to the effect's.
                auto specs = with_owner(runs.renew(), [&] { return toolbar_items_from(source.get(), target); });
                // Untracked, so that nothing read while the bar is replaced becomes a source of
                // this effect.
                untracked([&] { set_window_toolbar(toolbar, std::move(specs)); });
            },
            1);
    });
}

// One localised title makes every title and tooltip of the list follow.
void follow_titles(std::uint64_t toolbar, const std::vector<ToolbarItem>& items) {
    const bool dynamic_texts = std::ranges::any_of(items, [](const ToolbarItem& item) {
        return (item.title && item.title->is_reactive()) || (item.tooltip && item.tooltip->is_reactive());
    });
    if (!dynamic_texts) return;
    // The titles just mounted are given as the starting value; they are read untracked so that the
    // caller does not come to depend on them.
    property_effect<Titles>([items] { return titles_of(items); }, untracked([&] { return titles_of(items); }),
                            [toolbar](const Titles& titles) { toolbar::set_titles(toolbar, titles); });
}

} // namespace

void install_toolbar(ToolbarKey target, ToolbarSource source) {
    const ToolbarGate gate = current_toolbar_gate();
    std::uint64_t toolbar = 0;
    if (source.is_reactive()) {
        // Mounted first, because the effect needs the toolbar's id to fill it.
        toolbar = toolbar::mount(target, {}, gate);
        follow_closure_source(target, toolbar, std::move(source));
    } else {
        const auto items = source.get_untracked();
        toolbar = toolbar::mount(target, toolbar_items_from(items, target), gate);
        follow_titles(toolbar, items);
    }
    follow_toolbar_gate(gate);
    on_cleanup(current_owner(), [toolbar] { toolbar::unmount(toolbar); });
}

std::unique_ptr<Wrapper> with_toolbar(std::vector<ToolbarItem> items) {
    return on_inner_node([items = std::move(items)](NodeId) { install_toolbar(scope::current_key(), items); });
}

std::unique_ptr<Wrapper> in_window_scope() {
    return work_wrapper([](NodeId parent, AnyPieceBox inner) {
        const NodeId window = scope::current_node();
        toolbar::push_scope(window, scope::current_flags(), window, nullptr);
        // Declared after the push and destroyed when the lambda returns, so the scope covers the
        // whole mount and is popped even if mounting throws.
        const Cleanup pop = [] { toolbar::pop_scope(); };
        return std::move(*inner).mount(parent);
    });
}

} // namespace kuv
