// What the scene's files share: the record a scene is built from and the
// loading of its documents in parts.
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

// Reads the stored documents of a scene loaded with DocumentLoading::InParts
// in parts, the first at once and the rest posted to the main loop, adding
// each to `listing` and `documents` as it is read; clears `loading` after
// the last. Ends early once the scene's owner is gone.
void load_in_parts(const Scene& scene, std::shared_ptr<Listing> listing);

} // namespace detail

} // namespace ostrel
