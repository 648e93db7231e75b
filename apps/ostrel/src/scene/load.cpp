#include "navigation/smart_list_counts.hpp"
#include "navigation/visible_rows.hpp"
#include "scene/scene_private.hpp"

namespace ostrel {

Scene::Scene(Loaded loaded)
    : owner(kuv::current_owner()),
      store(kuv::create_signal(owner, std::move(loaded.store))),
      documents(kuv::create_signal(owner, std::move(loaded.documents))),
      destination(kuv::create_signal(owner, std::optional<std::string>("inbox"))),
      selection(kuv::create_signal(owner, std::optional<std::string>())),
      title_focus(kuv::create_signal(owner, std::optional<std::string>())),
      search(kuv::create_signal(owner, std::string())),
      error(kuv::create_signal(owner, std::string())),
      unreadable(kuv::create_signal(owner, std::move(loaded.unreadable))),
      today(kuv::create_signal(owner, std::move(loaded.today))),
      servers(kuv::create_signal(owner, std::move(loaded.servers))),
      syncing(kuv::create_signal(owner, false)),
      credentials(kuv::create_signal(owner, Credentials())),
      changed(kuv::create_signal(owner, false)),
      sync_status(kuv::create_signal(owner, std::string())),
      sort(kuv::create_signal(owner, SortMode::Focus)),
      visible([rows = std::make_shared<detail::VisibleRows>(
                   detail::RowInputs{destination, search, today, sort, documents}, loaded.listing)] {
          return rows->derive();
      }),
      smart_list_counts([counts = std::make_shared<detail::SmartListCounts>(documents, today, loaded.listing)] {
          return counts->derive();
      }),
      m_listing(std::move(loaded.listing)) {}

PersistResult<Scene> Scene::load(Store store) { return load(std::move(store), system_day_clock()); }

PersistResult<Scene> Scene::load(Store store, std::shared_ptr<DayClock> clock) {
    auto stored = load_documents(*store.container);
    if (!stored) return std::unexpected(stored.error());
    auto servers = load_servers(*store.container);
    if (!servers) return std::unexpected(servers.error());
    SharedDocuments shared;
    for (auto& [id, document] : stored->documents)
        shared.emplace_hint(shared.end(), id, std::make_shared<const Document>(std::move(document)));
    auto listing = std::make_shared<detail::Listing>(shared);
    Scene scene(Loaded{
        .store = std::make_shared<const Store>(std::move(store)),
        .documents = std::move(shared),
        .unreadable = std::move(stored->unreadable),
        .listing = std::move(listing),
        .servers = std::move(*servers),
        .today = clock->today(),
    });
    detail::follow_local_date(scene.today, scene.owner, std::move(clock));
    return scene;
}

PersistResult<Scene> open_planner_store() {
    auto options = planner_store_options();
    if (!options) return std::unexpected(options.error());
    auto store = open_store(std::move(*options));
    if (!store) return std::unexpected(store.error());
    return Scene::load(std::move(*store));
}

} // namespace ostrel
