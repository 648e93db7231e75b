/*
 * Builds a scene from a store: it reads the documents, or leaves them to be read in parts, then
 * the servers and the date, and sets up the signals with the rows and counts derived from them.
 * The scene, both derivations and the loader in parts share one listing, so what is added to it
 * reaches them all. A failed read of the whole documents or of the servers is returned before any
 * scene is built.
 */
#include "navigation/smart_list_counts.hpp"
#include "navigation/visible_rows.hpp"
#include "scene/scene_private.hpp"

#include <cstdint>
#include <limits>

namespace ostrel {

// Signals are made under the current owner. `visible` and the counts take signals initialised
// above them, so the class must declare those members first.
Scene::Scene(Loaded loaded)
    : owner(kuv::current_owner()),
      store(kuv::create_signal(owner, std::move(loaded.store))),
      documents(kuv::create_signal(owner, std::move(loaded.documents))),
      destination(kuv::create_signal(owner, Destination::smart(SmartList::Inbox))),
      selection(kuv::create_signal(owner, std::optional<std::string>())),
      title_focus(kuv::create_signal(owner, std::optional<std::string>())),
      search(kuv::create_signal(owner, std::string())),
      error(kuv::create_signal(owner, std::string())),
      unsaved_notes(kuv::create_signal(owner, UnsavedNotesByItem())),
      unreadable(kuv::create_signal(owner, std::move(loaded.unreadable))),
      loading(kuv::create_signal(owner, loaded.loading)),
      today(kuv::create_signal(owner, std::move(loaded.today))),
      servers(kuv::create_signal(owner, std::move(loaded.servers))),
      syncing(kuv::create_signal(owner, false)),
      credentials(kuv::create_signal(owner, Credentials())),
      server_memories(kuv::create_signal(owner, ServerMemories())),
      sync_wanted(kuv::create_signal(owner, false)),
      sync_status(kuv::create_signal(owner, std::string())),
      sort(kuv::create_signal(owner, SortMode::Focus)),
      // The rows the memo derives with are kept for the scene, which asks them for their splices.
      visible([&] {
          // This and the counts copy `loaded.listing` before `m_listing` moves it away; declared
          // earlier, `m_listing` would leave them a null pointer.
          loaded.rows = std::make_shared<detail::VisibleRows>(
              detail::RowInputs{destination, search, today, sort, documents}, loaded.listing);
          // Takes its own share, as `loaded.rows` is later moved into `m_rows`; both then point to
          // the same rows.
          return [rows = loaded.rows] { return rows->derive(); };
      }()),
      smart_list_counts([counts = std::make_shared<detail::SmartListCounts>(documents, today, loaded.listing)] {
          return counts->derive();
      }),
      m_listing(std::move(loaded.listing)),
      m_rows(std::move(loaded.rows)),
      m_history(std::make_shared<EditHistory>()) {}

PersistResult<Scene> Scene::load(Store store) { return load(std::move(store), system_day_clock()); }

namespace {

struct ReadDocuments {
    SharedDocuments documents;
    std::vector<std::string> unreadable;
};

// Every stored document, each shared as it is read; a row read twice (moved
// while reading) keeps its later version.
PersistResult<ReadDocuments> read_whole(kuv::persistence::ModelContainer& container) {
    // Starting at row 0 with the largest count makes one slice cover everything. Ids in
    // `unreadable` are passed on and do not fail the load.
    auto all = load_document_slice(container, 0, std::numeric_limits<std::int64_t>::max());
    if (!all) return std::unexpected(all.error());
    SharedDocuments documents;
    documents.put_all(std::move(all->documents));
    return ReadDocuments{std::move(documents), std::move(all->unreadable)};
}

} // namespace

PersistResult<Scene> Scene::load(Store store, std::shared_ptr<DayClock> clock, DocumentLoading loading) {
    // Stays empty when loading in parts, so the listing and the signals start with nothing.
    ReadDocuments stored;
    if (loading == DocumentLoading::Whole) {
        auto read = read_whole(*store.container);
        if (!read) return std::unexpected(read.error());
        stored = std::move(*read);
    }
    auto servers = load_servers(*store.container);
    if (!servers) return std::unexpected(servers.error());
    // Made before the scene takes the documents, and kept here so that the loader adds to the very
    // listing the scene reads.
    auto listing = std::make_shared<detail::Listing>(stored.documents);
    Scene scene(Loaded{
        .store = std::make_shared<const Store>(std::move(store)),
        .documents = std::move(stored.documents),
        .unreadable = std::move(stored.unreadable),
        .loading = loading == DocumentLoading::InParts,
        .listing = listing,
        .rows = nullptr,
        .servers = std::move(*servers),
        .today = clock->today(),
    });
    // Moved only now, since `today` above was still read through it, and before the loader copies
    // the scene.
    scene.m_clock = std::move(clock);
    if (loading == DocumentLoading::InParts) detail::load_in_parts(scene, std::move(listing));
    return scene;
}

// Options, opening and loading can each fail; the first error is returned and the later stages do
// not run.
PersistResult<Scene> open_planner_store(DocumentLoading loading) {
    auto options = planner_store_options();
    if (!options) return std::unexpected(options.error());
    auto store = open_store(std::move(*options));
    if (!store) return std::unexpected(store.error());
    return Scene::load(std::move(*store), system_day_clock(), loading);
}

} // namespace ostrel
