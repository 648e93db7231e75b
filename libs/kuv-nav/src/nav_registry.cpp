/*
 * Holds one thread's navigation hosts and back handlers and works out from them which route is
 * showing, who takes a requested route and who handles back. A request enters through apply_route,
 * which sends a single segment to navigate_single and a longer route to navigate_nested. Segments
 * that no host has accepted yet wait in the pending list, and register_host offers them to the new
 * host. Host lists are copied out of their cell before callbacks run, so a callback can register
 * or release hosts. publish_current_route and publish_route share last_published, which keeps
 * repeats from the observer.
 */
#include "nav_state.hpp"

#include <kuv/base/log.hpp>
#include <kuv/base/thread_slot.hpp>
#include <kuv/core/pump_hooks.hpp>
#include <kuv/nav/route.hpp>

#include <algorithm>

namespace kuv {
namespace detail {
namespace {

constinit thread_local ThreadSlot<NavRegistry> t_nav{"kuv: navigation used during or after its thread's teardown"};

void publish_and_refresh() {
    nav::publish_current_route();
    nav::refresh_native();
}

// A back request without a node is the system's.
bool take_system_back(std::optional<NodeId> target, const Event&) {
    if (target) return false;
    nav::system_back();
    return true;
}

// Each pass publishes the route before and after its events, and tells the
// tree whether a system back would be handled.
[[maybe_unused]] const bool registered = [] {
    // The lambda runs for its side effects when this file's globals are initialised; the bool
    // exists to give it a place to run.
    pump::at_pass(pump::PassPoint::Counted, &nav::publish_current_route);
    pump::at_pass(pump::PassPoint::Drained, &publish_and_refresh);
    pump::route(EventKind::DismissRequested, &take_system_back);
    return true;
}();

} // namespace

NavRegistry& nav_registry() { return t_nav.get(); }

} // namespace detail

namespace nav {
namespace {

using detail::NavEntries;
using detail::NavRegistry;
using Hosts = std::vector<std::shared_ptr<const NavHost>>;

NavRegistry& registry() { return detail::nav_registry(); }

// The borrow ends on return, so callers run host callbacks with the cell free. The copied shared
// pointers keep a host alive even if a callback releases it halfway through the loop.
Hosts snapshot(BorrowCell<NavEntries>& cell) {
    Hosts hosts;
    auto entries = cell.borrow();
    hosts.reserve(entries->size());
    for (const auto& [id, host] : *entries) hosts.push_back(host);
    return hosts;
}

Hosts registration_order() { return snapshot(registry().hosts); }

// Higher priority comes first, then greater depth. Reversing before the stable sort makes the
// latest registration win a full tie: A (priority 0, depth 1), B (0, 2) and C (0, 2), registered
// in that order, are asked as C, B, A.
Hosts asking_order() {
    Hosts hosts = registration_order();
    std::reverse(hosts.begin(), hosts.end());
    std::stable_sort(hosts.begin(), hosts.end(), [](const auto& a, const auto& b) {
        const auto pa = a->priority(), pb = b->priority();
        if (pa != pb) return pa > pb;
        return a->depth > b->depth;
    });
    return hosts;
}

// Outermost first. The sort is stable, so hosts of equal depth keep the order they came in.
Hosts nesting_order(Hosts hosts) {
    std::stable_sort(hosts.begin(), hosts.end(), [](const auto& a, const auto& b) { return a->depth < b->depth; });
    return hosts;
}

// The hosts after `host` in the nesting order of `hosts`.
Hosts inside(const Hosts& hosts, const NavHost* host) {
    Hosts nested = nesting_order(hosts);
    auto found = std::find_if(nested.begin(), nested.end(), [&](const auto& h) { return h.get() == host; });
    // A host that has left the list has nothing inside it.
    if (found == nested.end()) return {};
    return Hosts(found + 1, nested.end());
}

std::shared_ptr<const NavHost> showing(const Hosts& hosts, const std::string& segment) {
    for (const auto& host : hosts) {
        if (host->current_segment() == segment) return host;
    }
    return nullptr;
}

// Returns a copy, so the pending list is no longer borrowed when the caller hands the segment to a
// host.
std::optional<std::string> first_pending() {
    auto pending = registry().pending.borrow();
    if (pending->empty()) return std::nullopt;
    return pending->front();
}

bool has_pending() { return !registry().pending.borrow()->empty(); }

void set_pending(std::vector<std::string> segments) { *registry().pending.borrow() = std::move(segments); }

// A host takes segments in order until it refuses one, and the next host goes on from there. With
// "b" and "c" pending, a host that accepts just "b" leaves "c" for the next; what nobody accepts
// stays pending for a host registered later.
void deliver_pending(const Hosts& hosts) {
    for (const auto& host : hosts) {
        while (auto segment = first_pending()) {
            if (!host->push(*segment)) break;
            auto pending = registry().pending.borrow();
            // push runs host code that can have emptied the list meanwhile, so it is checked again
            // before the accepted segment is erased.
            if (!pending->empty()) pending->erase(pending->begin());
        }
    }
}

// Expects the hosts outermost first, as inside() returns them, and walks backwards so that an
// inner host is reset before the one around it.
void reset_deepest_first(const Hosts& hosts) {
    for (auto it = hosts.rbegin(); it != hosts.rend(); ++it) (*it)->navigate("");
}

// The first enabled host, then back handler, that takes the segment.
bool navigate_single(const std::string& segment) {
    for (const auto& host : asking_order()) {
        if (host->is_enabled() && host->navigate(segment)) return true;
    }
    for (const auto& handler : snapshot(registry().back_handlers)) {
        if (handler->is_enabled() && handler->navigate(segment)) return true;
    }
    return false;
}

// Looks for a taker of the first segment in three places: a host already showing it, a host that
// navigates to it, then an enabled back handler. For "a/b/c", "b" and "c" become pending before
// any callback runs, so a host registered during the navigation gets them at once from
// register_host.
bool navigate_nested(const std::string& first, std::vector<std::string> rest) {
    const Hosts hosts = registration_order();
    set_pending(std::move(rest));
    if (auto shown = showing(hosts, first)) {
        reset_deepest_first(inside(hosts, shown.get()));
        // The resets run host code that can change the list, so it is read again. If no host shows
        // the segment any more, the rest stays pending and the route still counts as taken.
        const Hosts fresh = registration_order();
        if (auto again = showing(fresh, first)) deliver_pending(inside(fresh, again.get()));
        return true;
    }
    std::shared_ptr<const NavHost> taker;
    for (const auto& host : hosts) {
        if (host->navigate(first)) {
            taker = host;
            break;
        }
    }
    if (taker) {
        const Hosts fresh = registration_order();
        // The taker can be released by its own navigation. The rest then stays pending for hosts
        // still to be registered.
        if (std::none_of(fresh.begin(), fresh.end(), [&](const auto& h) { return h == taker; })) return true;
        Hosts inner;
        for (auto& host : inside(fresh, taker.get())) {
            if (host->is_enabled()) inner.push_back(std::move(host));
        }
        // Hosts registered during the navigation may have taken all the segments already;
        // resetting them then would undo that.
        if (has_pending() && !inner.empty()) reset_deepest_first(inner);
        deliver_pending(inner);
        return true;
    }
    for (const auto& handler : snapshot(registry().back_handlers)) {
        if (handler->is_enabled() && handler->navigate(first)) {
            deliver_pending({handler});
            return true;
        }
    }
    // Nobody took the first segment, so the rest must not reach a host registered later.
    set_pending({});
    return false;
}

// Copying the pointer ends the borrow and keeps the observer alive during the call, so it can
// replace itself through set_route_observer.
void notify(const std::string& route, const std::optional<std::string>& label) {
    std::shared_ptr<const RouteObserver> observer = *registry().observer.borrow();
    if (observer) (*observer)(route, label);
}

// Hosts and back handlers draw from the same counter, which is why release_host can look for an id
// in both lists.
std::uint64_t take_id() { return registry().next_id++; }

void remove_id(BorrowCell<NavEntries>& cell, std::uint64_t id) {
    NavEntries removed;  // released after the cell, in case a record reaches back
    // Declared after `removed`, so it is destroyed first and the borrow is over when the records
    // go.
    auto entries = cell.borrow();
    for (auto it = entries->begin(); it != entries->end();) {
        if (it->first == id) {
            removed.push_back(std::move(*it));
            it = entries->erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace

std::uint64_t register_host(NavHost host) {
    auto shared = std::make_shared<const NavHost>(std::move(host));
    const auto id = take_id();
    registry().hosts.borrow()->emplace_back(id, shared);
    // The new host is sent the empty segment just when segments wait for it; otherwise it keeps
    // the state it came with.
    if (has_pending()) shared->navigate("");
    deliver_pending({shared});
    return id;
}

std::uint64_t register_back_handler(NavHost handler) {
    auto shared = std::make_shared<const NavHost>(std::move(handler));
    const auto id = take_id();
    registry().back_handlers.borrow()->emplace_back(id, std::move(shared));
    return id;
}

void release_host(std::uint64_t id) {
    remove_id(registry().hosts, id);
    remove_id(registry().back_handlers, id);
}

// The old records are swapped into locals and destroyed at the end, with both cells free. Ids
// start again at 1, while the observer and the last published route stay.
void reset() {
    auto& nav = registry();
    NavEntries hosts, handlers;
    std::swap(hosts, *nav.hosts.borrow());
    std::swap(handlers, *nav.back_handlers.borrow());
    nav.next_id = 1;
    nav.reported_back = false;
    set_pending({});
}

bool apply_route(std::string_view text) {
    Route route = Route::parse(text);
    // Drops what an earlier route left pending, so that its segments cannot mix with this one's.
    set_pending({});
    bool found = false;
    if (route.segments.size() < 2) {
        found = navigate_single(route.segments.empty() ? std::string() : route.segments.front());
    } else {
        std::string first = std::move(route.segments.front());
        route.segments.erase(route.segments.begin());
        found = navigate_nested(first, std::move(route.segments));
    }
    publish_current_route();
    return found;
}

void navigate(std::string_view text) {
    // The comparison is on the text as written: "notes/" differs from "notes" and goes through the
    // hosts.
    if (auto current = current_route(); current && *current == text) return;
    if (!apply_route(text)) log::warn("kuv_core::nav", "requested route {} did not match", text);
}

// Null means that no host is registered; if all are disabled, the result is an empty string. An
// outer host with path "notes" and an inner one with "12" give "notes/12".
std::optional<std::string> current_route() {
    const Hosts hosts = registration_order();
    if (hosts.empty()) return std::nullopt;
    std::vector<std::string> segments;
    for (const auto& host : nesting_order(hosts)) {
        if (!host->is_enabled()) continue;
        for (auto& segment : host->path()) segments.push_back(std::move(segment));
    }
    return Route::to_string(segments, {});
}

// last_published is updated and its borrow ended before the observer runs, so an observer that
// publishes the same route again stops at the comparison.
void publish_current_route() {
    std::string text = current_route().value_or(std::string());
    {
        auto last = registry().last_published.borrow();
        if (*last == text) return;
        *last = text;
    }
    notify(text, std::nullopt);
}

void publish_route(std::string_view route, std::optional<std::string> label) {
    {
        auto last = registry().last_published.borrow();
        // The label takes no part in the comparison: a new label for the same route is not
        // reported.
        if (*last == route) return;
        *last = std::string(route);
    }
    notify(std::string(route), label);
}

// The new observer is not called with the current route. That route is recorded as already
// published, so the observer hears of later changes. Null removes the observer.
void set_route_observer(std::shared_ptr<const RouteObserver> observer) {
    auto previous = std::exchange(*registry().observer.borrow(), std::move(observer));
    previous.reset();
    std::string current = current_route().value_or(std::string());
    *registry().last_published.borrow() = std::move(current);
}

// Hosts are asked before back handlers, and the first to return true ends the search. The route is
// published even when nobody handled the request.
bool back() {
    bool handled = false;
    for (const auto& host : asking_order()) {
        if (host->is_enabled() && host->back()) {
            handled = true;
            break;
        }
    }
    if (!handled) {
        for (const auto& handler : snapshot(registry().back_handlers)) {
            if (handler->is_enabled() && handler->back()) {
                handled = true;
                break;
            }
        }
    }
    publish_current_route();
    return handled;
}

} // namespace nav
} // namespace kuv
