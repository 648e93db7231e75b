// What the scene's files share: the record a scene is built from and the
// watch that keeps `today` on the local date.
#pragma once

#include "navigation/listing.hpp"

#include <ostrel/scene/scene.hpp>

namespace ostrel {

struct Scene::Loaded {
    std::shared_ptr<const Store> store;
    SharedDocuments documents;
    std::vector<std::string> unreadable;
    bool loading = false;
    std::shared_ptr<detail::Listing> listing;
    // Made with the scene's signals, as the scene is built.
    std::shared_ptr<detail::VisibleRows> rows;
    std::vector<ServerEntry> servers;
    std::string today;
};

namespace detail {

// The one write of `today`: the clock's date, when it differs.
void write_date(const kuv::Signal<std::string>& today, const DayClock& clock);

// Wakes at the next local midnight (and at least every quarter of an hour,
// in case the machine slept or its clock or time zone changed) and writes
// the date into `today` when it differs. The wake-ups end once `owner` is gone.
void follow_local_date(kuv::Signal<std::string> today, kuv::Owner owner, std::shared_ptr<DayClock> clock);

// Reads the stored documents of a scene loaded with DocumentLoading::InParts
// in parts, the first at once and the rest posted to the main loop, adding
// each to `listing` and `documents` as it is read; clears `loading` after
// the last. Ends early once the scene's owner is gone.
void load_in_parts(const Scene& scene, std::shared_ptr<Listing> listing);

} // namespace detail

} // namespace ostrel
