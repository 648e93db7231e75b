/*
 * Holds the module's state for the current thread: the feed in use, the progress of its refresh
 * and the piece's mark. A refresh runs from refresh_if_due through begin_refresh to a spawned
 * flow, and ends in finish_refresh. Each successful begin_refresh needs one finish_refresh,
 * because the first sets the fetching flag and the second clears it. The lifecycle hooks set up by
 * corvane_prepare only write log lines.
 */
#include <kuv/piece-corvane/feed_client.hpp>
#include <kuv/piece-corvane/module.hpp>

#include <kuv/base/app_dirs.hpp>
#include <kuv/base/log.hpp>
#include <kuv/core/app_config.hpp>
#include <kuv/core/flow_task.hpp>
#include <kuv/core/lifecycle.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/spec/assets.hpp>
#include <kuv/spec/clock.hpp>

#include <array>

namespace kuv::corvane {
namespace {

struct FeedState {
    std::optional<double> fetched_at;  // monotonic seconds of the last success
    // Points to a constant feed that is replaced whole, so readers holding the old pointer are not
    // disturbed.
    SharedFeed feed;
    Signal<std::uint64_t> feed_version;
    // True from begin_refresh to finish_refresh, so two refreshes cannot overlap.
    bool fetching = false;
};

enum class HeardEvent : std::uint8_t { Launch, Foreground, Background };

struct ModuleState {
    // Number of the latest corvane_prepare call; hooks that carry an older number are ignored.
    std::uint64_t generation = 0;
    bool launch_heard = false;
    std::optional<FeedState> feed;
    SharedFeed built_in;
    // Looked up on first use; a missing asset is remembered as missing.
    std::optional<std::optional<SharedBytes>> mark;
};

// Each thread has its own state. finish_refresh called on another thread than begin_refresh would
// clear the wrong flag and leave the first one set.
ModuleState& module_state() {
    thread_local ModuleState state;
    return state;
}

const SharedFeed& built_in_feed() {
    ModuleState& state = module_state();
    if (!state.built_in) state.built_in = std::make_shared<const AppsFeed>(AppsFeed::built_in());
    return state.built_in;
}

// The first call loads the feed, which may read the disk; later calls return the same state.
FeedState& feed_state() {
    ModuleState& state = module_state();
    if (!state.feed) {
        auto feed = apps_feed_offline() ? built_in_feed() : std::make_shared<const AppsFeed>(load_apps_feed());
        // Created under the root owner, not under whichever scope happens to ask first, since the
        // state outlives that scope.
        auto version = with_owner(root_owner(), [] { return Signal<std::uint64_t>(0); });
        // With no success time recorded, the first refresh is due at once.
        state.feed.emplace(FeedState{std::nullopt, std::move(feed), version, false});
    }
    return *state.feed;
}

std::string_view event_name(HeardEvent event) {
    switch (event) {
    case HeardEvent::Launch: return "Launch";
    case HeardEvent::Foreground: return "Foreground";
    case HeardEvent::Background: return "Background";
    }
    return "";
}

void heard_lifecycle(std::uint64_t generation, HeardEvent event) {
    ModuleState& state = module_state();
    // After a second corvane_prepare the generation is 2, so hooks registered with 1 return here
    // and each event is logged once.
    if (generation != state.generation) return;
    if (event == HeardEvent::Launch) {
        // Launch is logged once per state, even across repeated preparations; the other events are
        // logged each time.
        if (state.launch_heard) return;
        state.launch_heard = true;
    }
    log::debug("kuv_piece_corvane", "Corvane module heard {} ({})", event_name(event), component_identity);
}

}  // namespace

void corvane_prepare() {
    const std::uint64_t generation = ++module_state().generation;
    constexpr std::array phases{std::pair{LifecyclePhase::DidLaunch, HeardEvent::Launch},
                                std::pair{LifecyclePhase::WillEnterForeground, HeardEvent::Foreground},
                                std::pair{LifecyclePhase::DidEnterBackground, HeardEvent::Background}};
    // Phases the platform does not support are skipped. Each hook captures the generation by
    // value, so it keeps the number of its own call.
    for (const auto& [phase, event] : phases)
        if (lifecycle_supported(phase))
            on_lifecycle(phase, std::function<void()>([generation, event] { heard_lifecycle(generation, event); }));
}

// The listing id from the app's configuration comes first; the raw app id is used when there is no
// configuration or no listing id in it.
std::string running_app_id() {
    if (auto config = windows::app_config(); config && config->listing_id) return std::move(*config->listing_id);
    return raw_app_id();
}

SharedFeed current_feed() {
    // Answers before feed_state is touched, so offline runs create no signal and read no cache.
    if (apps_feed_offline()) return built_in_feed();
    FeedState& state = feed_state();
    SharedFeed feed = state.feed;
    // The value is dropped; the read ties the caller to the version that refresh_apps_feed raises
    // when the feed changes.
    state.feed_version.get();
    return feed;
}

std::optional<SharedBytes> mark_image() {
    ModuleState& state = module_state();
    // An empty outer optional means "not looked up yet", which is why a failed lookup is not
    // repeated.
    if (!state.mark) state.mark = load_piece_asset(mark_asset);
    return *state.mark;
}

void refresh_if_due() {
    if (apps_feed_offline()) return;
    auto start = begin_refresh();
    if (!start) return;
    // Spawned under the root owner so that the refresh does not belong to the scope that is
    // building the sections.
    with_owner(root_owner(),
               [&] { task::spawn_flow(refresh_apps_feed(running_app_id(), std::move(*start), FeedEndpoint::standard())); });
}

std::optional<SharedFeed> begin_refresh() {
    FeedState& state = feed_state();
    const double now = monotonic_seconds();
    if (state.fetching) return std::nullopt;
    // The interval runs from the last success. A failed refresh does not move it, so the next call
    // may try again at once.
    if (state.fetched_at && now - *state.fetched_at < refresh_interval_seconds) return std::nullopt;
    state.fetching = true;
    return state.feed;
}

std::optional<Signal<std::uint64_t>> finish_refresh(std::optional<AppsFeed> result) {
    FeedState& state = feed_state();
    // Cleared before the result is looked at, so a failure also allows another refresh.
    state.fetching = false;
    if (!result) return std::nullopt;
    // Set even when the feed turns out unchanged, since the server did answer.
    state.fetched_at = monotonic_seconds();
    // An equal feed keeps the old pointer and returns no signal, so nothing is told to rebuild.
    if (!AppsFeed::differs(*result, *state.feed)) return std::nullopt;
    state.feed = std::make_shared<const AppsFeed>(std::move(*result));
    // Returned for the caller to raise once the new feed is in place, so whoever reacts reads the
    // new one.
    return state.feed_version;
}

}  // namespace kuv::corvane
