// The Corvane apps feed: the organisation's other apps and its announcements,
// decoded from the JSON document its server answers (or the copy built into
// the program). A feed is built once and never changed; a refresh builds a
// new one, and holders share it by reference.
//
//   auto parsed = kuv::corvane::AppsFeed::parse(bytes);
//   if (!parsed) log(parsed.error());          // "no apps array", ...
#pragma once

#include <kuv/part-http/validators.hpp>
#include <kuv/spec/shared_bytes.hpp>

#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::corvane {

// Texts by locale tag, the tag exactly as written in the document; at most 64.
using FeedTexts = std::map<std::string, std::string>;

struct FeedStoreLink {
    std::optional<std::string> id;
    std::string store;

    bool operator==(const FeedStoreLink&) const = default;
};

struct FeedApp {
    std::string token;
    std::string locale = "en";
    FeedTexts name;
    FeedTexts summary;
    std::optional<std::string> icon;
    std::optional<std::string> page;
    std::optional<FeedStoreLink> ios;
    std::optional<FeedStoreLink> android;

    bool operator==(const FeedApp&) const = default;
};

struct FeedAnnouncement {
    std::string id;
    FeedTexts title;
    FeedTexts body;
    std::optional<std::string> url;
    std::vector<std::string> platforms;
    std::optional<std::string> from;
    std::optional<std::string> until;

    bool operator==(const FeedAnnouncement&) const = default;
};

// Icon bytes exactly as stored or received (not decoded), and the address
// they were loaded for (empty for a built-in icon of an app without one).
struct FeedIcon {
    std::string url;
    SharedBytes bytes;
};

struct AppsFeed;
using SharedFeed = std::shared_ptr<const AppsFeed>;

struct AppsFeed {
    static constexpr std::size_t max_apps = 200;
    static constexpr std::size_t max_announcements = 10;

    std::vector<FeedApp> apps;
    std::vector<FeedAnnouncement> announcements;
    http::Validators validators;
    std::map<std::string, FeedIcon> icons;  // by app token

    // The apps and announcements of a document (no validators, no icons), or
    // why it was refused: "not JSON: ...", "schema ..., expected 1", "no apps array".
    static std::expected<AppsFeed, std::string> parse(std::span<const std::uint8_t> document);

    // The feed carried by the program with its icons; an empty feed when the
    // build has none or it does not parse.
    static AppsFeed built_in();

    // Whether the two feeds show anything different: apps, announcements or
    // icon addresses. Validators and icon bytes are not compared.
    static bool differs(const AppsFeed& a, const AppsFeed& b);
};

// Whether the address may be opened or fetched: "https://", a host without
// "@", at most 2048 bytes, no white space or control characters.
bool accept_feed_url(std::string_view url);

// ASCII letters and digits of the text, lower-cased; everything else dropped.
std::string normalize_app_id(std::string_view id);

// Whether the entry is the running application itself (by store ids or
// "org.corvane.app.{token}").
bool is_running_app(const FeedApp& app, std::string_view running_app_id);

// Whether the app is shown and given an icon: it has somewhere to go and is
// not the running application.
bool app_is_listed(const FeedApp& app, std::string_view running_app_id);

}  // namespace kuv::corvane
