/*
 * Holds what the simulated connections share: settings, routes, attempt counts and a bounded
 * journal, all guarded by m_mutex. Readers get copies, so routes are matched and answered without
 * the lock. record_attempt() decides whether an attempt fails, by a draw that repeats for the same
 * seed, and transfer_time() turns byte counts into delays.
 */
#include <kuv/part-http/simulation.hpp>

#include <kuv/base/fnv1a.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace kuv::http {
namespace {

std::uint64_t splitmix64_mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// A value in [0, 1) decided by the key, the attempt number and the seed alone.
double attempt_draw(std::string_view key, std::uint64_t attempt, std::uint64_t seed) {
    const auto h = Fnv1a::of(key) ^ (attempt * 0x9e3779b97f4a7c15ULL) ^ seed;
    // The shift keeps the top 53 bits, as many as a double holds exactly, so the largest result is
    // (2^53 - 1) / 2^53, still below 1.
    return static_cast<double>(splitmix64_mix(h) >> 11) * 0x1.0p-53;
}

}  // namespace

std::shared_ptr<Simulation> Simulation::create(std::shared_ptr<Clock> clock) {
    return std::shared_ptr<Simulation>(new Simulation(std::move(clock)));
}

SimulationSettings Simulation::settings() const {
    std::lock_guard lock(m_mutex);
    return m_settings;
}

void Simulation::set_settings(const SimulationSettings& settings) {
    std::lock_guard lock(m_mutex);
    m_settings = settings;
}

// The change runs under the lock, so no reader sees the settings half altered.
void Simulation::update_settings(const std::function<void(SimulationSettings&)>& change) {
    std::lock_guard lock(m_mutex);
    change(m_settings);
}

void Simulation::add_http_route(RouteMatcher matcher, HttpResponder responder) {
    std::lock_guard lock(m_mutex);
    // Matchers and responders sit behind shared pointers, so copying the route list copies
    // pointers, and a copy in use keeps its functions alive.
    m_http_routes.push_back({std::make_shared<const RouteMatcher>(std::move(matcher)),
                             std::make_shared<const HttpResponder>(std::move(responder))});
}

void Simulation::add_websocket_route(RouteMatcher matcher, WebSocketHandler handler) {
    std::lock_guard lock(m_mutex);
    m_websocket_routes.push_back({std::make_shared<const RouteMatcher>(std::move(matcher)),
                                  std::make_shared<const WebSocketHandler>(std::move(handler))});
}

std::vector<HttpRoute> Simulation::http_routes() const {
    std::lock_guard lock(m_mutex);
    return m_http_routes;
}

std::vector<WebSocketRoute> Simulation::websocket_routes() const {
    std::lock_guard lock(m_mutex);
    return m_websocket_routes;
}

bool Simulation::handles(std::string_view method, std::string_view url) const {
    std::vector<std::shared_ptr<const RouteMatcher>> matchers;
    {
        std::lock_guard lock(m_mutex);
        // Claims every request, matched or not; an HTTP request without a route then gets the
        // error made in prepare().
        if (m_settings.intercept_all) return true;
        for (const auto& route : m_http_routes) matchers.push_back(route.matcher);
        for (const auto& route : m_websocket_routes) matchers.push_back(route.matcher);
    }
    // Matchers are the caller's code: called with no lock held.
    return std::ranges::any_of(matchers, [&](const auto& matcher) { return (*matcher)(method, url); });
}

bool Simulation::record_attempt(std::string_view method, std::string_view url) {
    auto key = fmt::format("{} {}", method, url);
    std::lock_guard lock(m_mutex);
    // Counted from 1 for each pair of method and URL, so requests to other URLs do not shift the
    // draws of this one.
    const auto attempt = ++m_attempts[key];
    // The draw lies in [0, 1), so a rate of 0 never fails an attempt and a rate of 1 always does.
    // Being offline fails it at any rate.
    const bool failed = m_settings.offline || m_settings.failure_rate > attempt_draw(key, attempt, m_settings.seed);
    m_journal.push_back({std::string(method), std::string(url), attempt, failed});
    // Drops the oldest entry; the attempt counts are kept apart and stay correct.
    if (m_journal.size() > journal_capacity) m_journal.pop_front();
    return failed;
}

std::deque<JournalEntry> Simulation::journal() const {
    std::lock_guard lock(m_mutex);
    return m_journal;
}

std::chrono::nanoseconds Simulation::transfer_time(std::uint64_t bytes, std::optional<std::uint64_t> bandwidth) {
    // No bandwidth means no limit, hence no delay. A bandwidth of 0 is raised to 1 to avoid
    // dividing by zero. For example, 1500 bytes at 1000 per second take 1.5 s.
    if (!bandwidth) return {};
    const double seconds = static_cast<double>(bytes) / static_cast<double>(std::max<std::uint64_t>(*bandwidth, 1));
    const double nanoseconds = std::round(seconds * 1e9);
    // Saturate: a float past the integer range must not be converted.
    if (!(nanoseconds < static_cast<double>(std::chrono::nanoseconds::max().count()))) {
        return std::chrono::nanoseconds::max();
    }
    return std::chrono::nanoseconds(static_cast<std::int64_t>(nanoseconds));
}

}  // namespace kuv::http
