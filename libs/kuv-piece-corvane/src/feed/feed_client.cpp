/*
 * Loads the feed from the cache and refreshes it over HTTP. load_apps_feed gives a start feed
 * without touching the network. refresh_apps_feed then awaits fetch_apps_feed, which asks the
 * server conditionally, falls back on the start feed's lists when nothing changed, gathers icons
 * and updates the cache. Its result, or none on failure, goes to finish_refresh, which closes the
 * refresh.
 */
#include "feed_log.hpp"

#include <kuv/piece-corvane/feed_cache.hpp>
#include <kuv/piece-corvane/feed_client.hpp>
#include <kuv/piece-corvane/module.hpp>

#include <kuv/automation/conformance.hpp>
#include <kuv/base/env.hpp>
#include <kuv/base/log.hpp>

namespace kuv::corvane {
namespace {

using namespace std::chrono_literals;

// Applies to each request separately, so a refresh with several icons can take longer in total.
constexpr auto transfer_limit = std::chrono::seconds(20);

// The vector moves into its shared owner before the span is taken, so the span views memory that
// the owner keeps alive.
SharedBytes shared_bytes(std::vector<std::uint8_t> bytes) {
    auto owner = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    return SharedBytes(owner, std::span(*owner));
}

// An icon from the disk cache, for an address fetched before.
std::optional<FeedIcon> cached_icon(const std::optional<std::filesystem::path>& folder, const std::string& url) {
    if (!folder) return std::nullopt;
    auto bytes = read_cache_file(icon_cache_path(*folder, url));
    if (!bytes) return std::nullopt;
    return FeedIcon{url, shared_bytes(std::move(*bytes))};
}

// A failed write is only logged, since the refresh goes on with the bytes it has in memory.
void cache_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string_view what) {
    if (auto written = write_file_atomically(path, bytes); !written)
        log::debug(detail::feed_log_target, "Corvane: could not {}: {}", what, written.error().message());
}

void cache_validators(const std::filesystem::path& folder, const http::Validators& validators) {
    if (auto written = store_validators(folder, validators); !written)
        log::debug(detail::feed_log_target, "Corvane: could not store the feed's validators: {}",
                   written.error().message());
}

// The icon of a listed app: the start feed's when the address is the same,
// else the cached file, else a fetch; an icon that cannot be had keeps the
// token's previous one.
async::Flow<std::optional<FeedIcon>> obtain_icon(const FeedApp& app, const AppsFeed& start,
                                                 std::optional<std::filesystem::path> folder,
                                                 std::shared_ptr<const http::Client> client) {
    // The caller must have checked that the app has an icon. The app and the start feed are
    // references held across the fetch; fetch_apps_feed keeps both alive while it awaits.
    const std::string& url = *app.icon;
    const auto previous = start.icons.find(app.token);
    // The token alone is not enough, because an app can keep its token and change its icon
    // address.
    if (previous != start.icons.end() && previous->second.url == url) co_return previous->second;
    if (auto cached = cached_icon(folder, url)) co_return cached;
    auto answer = co_await client->fetch(icon_request(url), icon_body_limit);
    // An empty body counts as a failure, so it is neither cached nor shown.
    if (answer && answer->status() == 200 && !answer->body.empty()) {
        // Written before the next line moves the body away.
        if (folder) cache_file(icon_cache_path(*folder, url), answer->body, "cache a thumbnail");
        co_return FeedIcon{url, shared_bytes(std::move(answer->body))};
    }
    // The old icon keeps its old address, so the next refresh sees a mismatch and tries the new
    // one again.
    if (previous != start.icons.end()) co_return previous->second;
    co_return std::nullopt;
}

}  // namespace

FeedEndpoint FeedEndpoint::standard() { return {http::Client::global(), "https://apps.corvane.org/api/v1/apps.json"}; }

// With a script set or a conformance test running, the built-in feed is used without cache or
// network, so results do not depend on either. An empty KUV_SCRIPT counts as unset.
bool apps_feed_offline() {
    const auto script = env::get("KUV_SCRIPT");
    return (script && !script->empty()) || conformance::current_test().has_value();
}

// Any gap on the way, from a missing folder to a document that no longer parses, gives the
// built-in feed whole instead of a partial one.
AppsFeed load_apps_feed() {
    const auto folder = feed_cache_folder();
    if (apps_feed_offline() || !folder) return AppsFeed::built_in();
    const auto document = read_cache_file(*folder / "apps.json");
    if (!document) return AppsFeed::built_in();
    auto parsed = AppsFeed::parse(*document);
    if (!parsed) return AppsFeed::built_in();
    for (const FeedApp& app : parsed->apps) {
        if (!app.icon) continue;
        // Icons come from disk only; one that is not there is left for the next refresh to fetch.
        if (auto icon = cached_icon(folder, *app.icon)) parsed->icons.insert_or_assign(app.token, std::move(*icon));
    }
    // Read only once the cached document has parsed. Validators paired with the built-in lists
    // could bring a 304 that confirms a document this feed does not hold.
    parsed->validators = read_validators(*folder);
    return std::move(*parsed);
}

http::Request feed_request(const FeedEndpoint& endpoint, const AppsFeed& start) {
    auto request = http::Request(endpoint.url).header("User-Agent", std::string(feed_user_agent));
    request.deadline = transfer_limit;
    request = std::move(request).header("Accept", "application/json");
    // The condition is sent only when the check finds nothing against the validators;
    // fetch_apps_feed repeats the same test before it accepts a 304.
    if (!http::Validators::check(start.validators)) request = std::move(request).conditional(start.validators);
    return request;
}

http::Request icon_request(std::string_view icon_url) {
    auto request = http::Request(std::string(icon_url)).header("User-Agent", std::string(feed_user_agent));
    request.deadline = transfer_limit;
    return request;
}

// The start feed is held by shared pointer, so it survives the awaits even if the module replaces
// its current feed meanwhile.
async::Flow<std::optional<AppsFeed>> fetch_apps_feed(std::string running_app_id, SharedFeed start,
                                                     FeedEndpoint endpoint) {
    const auto folder = feed_cache_folder();
    auto answer = co_await endpoint.client->fetch(feed_request(endpoint, *start), feed_body_limit);
    if (!answer) {
        log::debug(detail::feed_log_target, "Corvane: the feed did not load: {}", answer.error().debug_string());
        co_return std::nullopt;
    }
    AppsFeed fresh;
    fresh.validators = http::Validators::from_response(start->validators, answer->head);
    // A 304 makes sense only as the answer to a conditional request, so it is accepted only if one
    // was sent.
    const bool usable_start = !http::Validators::check(start->validators);
    if (answer->status() == 200) {
        auto parsed = AppsFeed::parse(answer->body);
        if (!parsed) {
            log::warn(detail::feed_log_target, "Corvane: the feed does not parse: {}", parsed.error());
            co_return std::nullopt;
        }
        fresh.apps = std::move(parsed->apps);
        fresh.announcements = std::move(parsed->announcements);
        if (folder) {
            // The document is written first and the validators only if that worked. New validators
            // beside an old document would make the server answer 304 and leave the old lists in
            // place.
            if (auto written = write_file_atomically(*folder / "apps.json", answer->body); !written)
                log::debug(detail::feed_log_target, "Corvane: could not cache the feed: {}", written.error().message());
            else
                cache_validators(*folder, fresh.validators);
        }
    } else if (answer->status() == 304 && usable_start) {
        // The start feed's lists; the cache files stay as they are.
        fresh.apps = start->apps;
        fresh.announcements = start->announcements;
    } else {
        // Covers every other status, including a 304 to an unconditional request. None leaves the
        // current feed in use.
        log::debug(detail::feed_log_target, "Corvane: the feed answered {}", answer->status());
        co_return std::nullopt;
    }

    // Icons are obtained one after another, and only for listed apps. One that cannot be had
    // leaves its token without an entry and does not fail the refresh.
    for (const FeedApp& app : fresh.apps) {
        if (!app.icon || !app_is_listed(app, running_app_id)) continue;
        if (auto icon = co_await obtain_icon(app, *start, folder, endpoint.client))
            fresh.icons.insert_or_assign(app.token, std::move(*icon));
    }
    // Works from all apps in the feed, so cached icons of unlisted ones stay. The early returns
    // above skip it, so a failed refresh removes nothing.
    if (folder) prune_icon_cache(*folder, fresh.apps);
    co_return fresh;
}

async::Flow<void> refresh_apps_feed(std::string running_app_id, SharedFeed start, FeedEndpoint endpoint) {
    auto fresh = co_await fetch_apps_feed(std::move(running_app_id), std::move(start), std::move(endpoint));
    // finish_refresh must run for a failed fetch too, or the fetching flag would stay set and
    // block later refreshes. The count rises only when the feed has changed.
    if (auto version = finish_refresh(std::move(fresh))) version->update([](std::uint64_t& count) { ++count; });
}

}  // namespace kuv::corvane
