// Keeping the apps feed current: the feed used before any refresh answered,
// and one refresh: a conditional GET of the document, the cache files, the
// icons (from memory, then the disk cache, then the network, one at a time)
// and the pruning of stale icon files.
#pragma once

#include <kuv/async/flow.hpp>
#include <kuv/part-http/client.hpp>
#include <kuv/piece-corvane/apps_feed.hpp>

#include <optional>
#include <string>

namespace kuv::corvane {

inline constexpr std::string_view feed_user_agent = "kuv-piece-corvane/0.1.2";
inline constexpr std::uint64_t feed_body_limit = 524288;
inline constexpr std::uint64_t icon_body_limit = 262144;

// Where a refresh fetches from and through which client.
struct FeedEndpoint {
    std::shared_ptr<const http::Client> client;
    std::string url;

    // The organisation's feed server through the process-wide client.
    static FeedEndpoint standard();
};

// True in a driven run (KUV_SCRIPT set and not empty) and while a
// conformance test runs on this thread: then only the built-in feed is used.
bool apps_feed_offline();

// The cached feed with its icons and validators, else the built-in one.
AppsFeed load_apps_feed();

http::Request feed_request(const FeedEndpoint& endpoint, const AppsFeed& start);
http::Request icon_request(std::string_view icon_url);

// One refresh from the start feed: the new feed, or none when the document
// did not load, did not parse or answered another status.
async::Flow<std::optional<AppsFeed>> fetch_apps_feed(std::string running_app_id, SharedFeed start,
                                                     FeedEndpoint endpoint);

// The refresh task: fetches, hands the outcome to the module's feed state and
// notifies the feed's readers when it changed.
async::Flow<void> refresh_apps_feed(std::string running_app_id, SharedFeed start, FeedEndpoint endpoint);

}  // namespace kuv::corvane
