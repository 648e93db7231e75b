/*
 * Builds the starting state of a sync scene from the caller's store, servers and document sink: no
 * sync running, nothing changed, no cached passwords, and today's date as text, read once at
 * creation.
 */
#include <ostrel/accounts/sync_scene.hpp>

#include <kuv/spec/calendar.hpp>

namespace ostrel {

SyncScene SyncScene::create(Store store, ServerList servers, DocumentSink put_document) {
    return SyncScene{
        .store = std::move(store),
        .servers = kuv::Signal<ServerList>(std::move(servers)),
        .syncing = kuv::Signal<bool>(false),
        .passwords = kuv::Signal<PasswordCache>(PasswordCache{}),
        .changed = kuv::Signal<bool>(false),
        .sync_status = kuv::Signal<std::string>(std::string()),
        .today = kuv::Signal<std::string>(kuv::CalendarDate::today().to_string()),
        .put_document = std::move(put_document),
    };
}

} // namespace ostrel
