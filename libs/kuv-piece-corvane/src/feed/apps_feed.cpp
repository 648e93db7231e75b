/*
 * Loads the feed bundled with the program, compares two feeds, and decides which apps are worth
 * listing. The bundled document goes through parse, and icons are then added from assets named by
 * app token. Listing rests on recognising the running application, for which both identifiers are
 * first brought to one normalized form. No state is kept between calls.
 */
#include "feed_log.hpp"

#include <kuv/piece-corvane/apps_feed.hpp>

#include <kuv/base/log.hpp>
#include <kuv/spec/assets.hpp>

#include <algorithm>

namespace kuv::corvane {
namespace {

// 1 to 64 bytes, a letter or digit first, then letters, digits, "-", "." and "_":
// a token that can name an asset file.
bool is_asset_token(std::string_view token) {
    const auto alnum = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // The leading letter or digit rules out names such as "..", and with no slash allowed the
    // token stays a single file name.
    if (token.empty() || token.size() > 64 || !alnum(token.front())) return false;
    return std::all_of(token.begin(), token.end(), [&](char c) { return alnum(c) || c == '-' || c == '.' || c == '_'; });
}

// `running` must already be normalized; only the link's id is normalized here. A link without an
// id does not match.
bool same_store_id(const std::optional<FeedStoreLink>& link, std::string_view running) {
    return link && link->id && normalize_app_id(*link->id) == running;
}

}  // namespace

AppsFeed AppsFeed::built_in() {
    auto document = read_asset("kuv-piece-corvane/apps.json");
    if (!document) {
        log::debug(detail::feed_log_target, "Corvane: no bundled feed in this build");
        return {};
    }
    auto parsed = parse(document->span());
    if (!parsed) {
        log::warn(detail::feed_log_target, "Corvane: the bundled feed does not parse: {}", parsed.error());
        return {};
    }
    for (const FeedApp& app : parsed->apps) {
        // An app with an unusable token, or without an icon asset, stays in the feed and just has
        // no icon.
        if (!is_asset_token(app.token)) continue;
        if (auto icon = read_asset(join_resource_path("kuv-piece-corvane/icons", app.token + ".png")))
            parsed->icons.insert_or_assign(app.token, FeedIcon{app.icon.value_or(""), std::move(*icon)});
    }
    return std::move(*parsed);
}

bool AppsFeed::differs(const AppsFeed& a, const AppsFeed& b) {
    if (a.apps != b.apps || a.announcements != b.announcements) return true;
    // Both maps are sorted by token, so walking them in pairs is enough; a differing number of
    // icons also counts as a difference.
    return !std::equal(a.icons.begin(), a.icons.end(), b.icons.begin(), b.icons.end(),
                       [](const auto& x, const auto& y) { return x.first == y.first && x.second.url == y.second.url; });
}

std::string normalize_app_id(std::string_view id) {
    std::string normalized;
    for (const char c : id) {
        if (c >= 'A' && c <= 'Z') normalized += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) normalized += c;
    }
    return normalized;
}

// With the token "notes", the built name becomes "orgcorvaneappnotes", which also matches a
// running id written "org.corvane.app.Notes".
bool is_running_app(const FeedApp& app, std::string_view running_app_id) {
    const std::string running = normalize_app_id(running_app_id);
    return same_store_id(app.ios, running) || same_store_id(app.android, running) ||
           normalize_app_id("org.corvane.app." + app.token) == running;
}

bool app_is_listed(const FeedApp& app, std::string_view running_app_id) {
    // A store link counts by its presence, even when it has no id.
    return (app.page || app.ios || app.android) && !is_running_app(app, running_app_id);
}

}  // namespace kuv::corvane
