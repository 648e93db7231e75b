/*
 * Keeps an application's menus in step with a source of items: an effect turns the items into a
 * model and hands it to the publisher when it differs from the last one published. It reads the
 * locale signal only to run again when the language changes.
 */
#include <kuv/pieces/menu_items.hpp>

#include <kuv/localization/localizer.hpp>
#include <kuv/pieces/run_owner.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/tracking.hpp>

namespace kuv {

void install_menus(std::optional<Owner>& slot, MenuSource source, MenuPublisher publish) {
    if (auto previous = std::exchange(slot, std::nullopt)) dispose_owner(*previous);
    // Created under the root owner, so the scope that happens to be current at the call does not
    // decide how long the menus live.
    const Owner owner = with_owner(root_owner(), [] { return create_owner(); });
    struct State {
        MenuSource source;
        MenuPublisher publish;
        std::optional<MenuModel> published;
        RunOwner runs;
    };
    auto state = std::make_shared<State>(State{std::move(source), std::move(publish), std::nullopt, {}});
    with_owner(owner, [&] {
        create_effect(
            [state] {
                (void)localization::locale_signal().get();
                const auto items = state->source.get();
                MenuModel entries = with_owner(state->runs.renew(), [&] {
                    return menu_entries_from_items(items, [](menu::ActionHandler handler) {
                        return menu::register_handler_scoped(std::move(handler));
                    });
                });
                if (state->published == entries) return;
                // Untracked, so signals the publisher reads do not rerun this effect. The model is
                // stored only afterwards: if publishing throws, the next run still compares with
                // the older one.
                untracked([&] { state->publish(entries); });
                state->published = std::move(entries);
            },
            0);
    });
    slot = owner;
}

} // namespace kuv
