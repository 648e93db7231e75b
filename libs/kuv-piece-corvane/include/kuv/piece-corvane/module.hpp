// The Corvane piece as a module: its message catalog, and the per-thread
// feed state that holds the apps feed between builds of the settings group,
// with the throttle that decides when a fresh copy is fetched (at most one
// refresh at a time, at most one successful fetch per 900 seconds).
//
//   auto feed = kuv::corvane::current_feed();   // tracked: re-runs on a new feed
//   kuv::corvane::refresh_if_due();
#pragma once

#include <kuv/localization/catalog.hpp>
#include <kuv/piece-corvane/apps_feed.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/spec/shared_bytes.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace kuv::corvane {

inline constexpr std::string_view component_identity = "kuv-piece-corvane/0.1.2";
inline constexpr double refresh_interval_seconds = 900;
inline constexpr std::string_view mark_asset = "kuv-piece-corvane/mark.png";

// The piece's catalog "kuv_piece_corvane" in its 13 locales, default "en".
const localization::PieceCatalog& corvane_catalog();

// Registers the lifecycle handlers of this preparation; handlers of an
// earlier preparation then do nothing.
void corvane_prepare();

// The running application as the feed knows it: the listing identifier of
// the application's configuration when it has one, else its application
// identifier.
std::string running_app_id();

// The feed to show; offline, the built-in feed without reading any signal.
SharedFeed current_feed();

// The bytes of the piece's mark image, read once per thread and shared;
// none when the asset is missing.
std::optional<SharedBytes> mark_image();

// Starts a refresh as a main-thread task when the throttle allows one.
void refresh_if_due();

// The throttle: the feed to refresh from (and the state marked as fetching),
// or none while a refresh runs or within 900 seconds of the last success.
std::optional<SharedFeed> begin_refresh();

// The outcome of a refresh (none when it failed). Returns the version signal
// when the feed changed; the caller then bumps it, which re-runs the readers.
std::optional<Signal<std::uint64_t>> finish_refresh(std::optional<AppsFeed> result);

}  // namespace kuv::corvane
