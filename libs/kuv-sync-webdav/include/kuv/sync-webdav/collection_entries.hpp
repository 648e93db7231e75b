// The members of a depth-1 listing, named relative to the listed collection.
#pragma once

#include <kuv/sync/remote_store.hpp>
#include <kuv/webdav/multistatus.hpp>

#include <span>
#include <string_view>
#include <vector>

namespace kuv::sync {

// Whether `href` names the collection at `collection_url`, with or without its trailing "/".
bool names_collection(std::string_view href, std::string_view collection_url);

// Skips the collection itself (its href equal to `collection_url`); every
// other href must start with `collection_url` and decode to UTF-8, else the
// whole listing fails (`ProtocolFault`). Weak or malformed tags count as none.
RemoteResult<std::vector<CollectionEntry>> collection_entries(std::span<const webdav::Resource> resources,
                                                              std::string_view collection_url);

}  // namespace kuv::sync
