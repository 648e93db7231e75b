// The observer stack, dependency edges and change propagation.
#include "runtime_private.hpp"

#include <kuv/reactive/tracking.hpp>

#include <algorithm>
#include <limits>
#include <span>

namespace kuv {
namespace {

// Removes the edge at `position` of `list`; the last edge fills the hole and
// its partner, found through `partner_list`, learns the new position.
void remove_edge(SlotArena<NodeSlot>& nodes, std::vector<Edge>& list, std::uint32_t position,
                 std::vector<Edge> NodeSlot::*partner_list) {
    const Edge last = list.back();
    list.pop_back();
    if (position >= list.size()) return;
    list[position] = last;
    if (NodeSlot* partner = nodes.get(last.node)) (partner->*partner_list)[last.position].position = position;
}

// Swaps two of an observer's sources; their sources learn the new positions.
void swap_sources(SlotArena<NodeSlot>& nodes, std::vector<Edge>& sources, std::uint32_t a, std::uint32_t b) {
    if (a == b) return;
    std::swap(sources[a], sources[b]);
    nodes.at(sources[a].node).subscribers[sources[a].position].position = a;
    nodes.at(sources[b].node).subscribers[sources[b].position].position = b;
}

// Removes the edge at `position` of a node's sources. In a running node the
// sources read so far stay ahead of the others.
void remove_source(SlotArena<NodeSlot>& nodes, NodeSlot& node, std::uint32_t position) {
    if (node.running && position < node.sources_read) {
        const std::uint32_t last_read = --node.sources_read;
        swap_sources(nodes, node.sources, position, last_read);
        position = last_read;
    }
    remove_edge(nodes, node.sources, position, &NodeSlot::subscribers);
}

// Queues the subscribers so that they are marked in list order.
void push_subscribers(std::vector<Edge>& work_list, const NodeSlot& node) {
    for (auto edge = node.subscribers.rbegin(); edge != node.subscribers.rend(); ++edge) work_list.push_back(*edge);
}

} // namespace

void unlink_unread_sources(SlotArena<NodeSlot>& nodes, NodeSlot& node) noexcept {
    while (node.sources.size() > node.sources_read) {
        const Edge& edge = node.sources.back();
        if (NodeSlot* source = nodes.get(edge.node))
            remove_edge(nodes, source->subscribers, edge.position, &NodeSlot::sources);
        node.sources.pop_back();
    }
}

void ReactiveRuntime::publish_observer() noexcept {
    const ObserverFrame& top = observers.back();
    if (top.run == 0)
        publish_no_observer();
    else
        publish_observer(top.run, nodes.get(top.node));
}

NodeSlot* ReactiveRuntime::pop_observer() noexcept {
    if (observers.empty()) return nullptr;
    const ObserverFrame frame = observers.back();
    observers.pop();
    NodeSlot* node = frame.node.version == 0 ? nullptr : nodes.get(frame.node);
    if (node) {
        node->running = false;
        if (has_unread_sources(*node)) unlink_unread_sources(nodes, *node);
    }
    publish_observer();
    return node;
}

NodeSlot* ReactiveRuntime::end_run_unusual(ReactiveKey key) noexcept {
    if (observers.back().node != key) {
        // A reset emptied the observer stack meanwhile.
        pop_observer();
        NodeSlot* node = nodes.get_once_live(key);
        if (node) node->running = false;
        return node;
    }
    return pop_observer();
}

void ReactiveRuntime::track(ReactiveKey source) {
    const ObserverFrame frame = observers.back();
    if (frame.node.version == 0 || frame.node == source) return;
    NodeSlot& observer = nodes.at(frame.node);
    NodeSlot& read = nodes.at(source);
    std::uint64_t& tracked_in_run = head(source).tracked_in_run;
    if (tracked_in_run == frame.run) return;
    // A later stamp means a nested run read it since; only then can this run
    // have read it already without the stamp showing it.
    const bool maybe_read = tracked_in_run > frame.run;
    tracked_in_run = frame.run;
    std::vector<Edge>& sources = observer.sources;
    const std::uint32_t next = observer.sources_read;
    const auto is_source = [source](const Edge& edge) { return edge.node == source; };
    // Read in the last run's order: the edge stays as it is.
    if (next < sources.size() && sources[next].node == source) {
        ++observer.sources_read;
        publish_observer();
        return;
    }
    if (maybe_read && std::ranges::any_of(std::span(sources).first(next), is_source)) return;
    auto kept = std::find_if(sources.begin() + next, sources.end(), is_source);
    if (kept == sources.end()) {
        sources.push_back({source, static_cast<std::uint32_t>(read.subscribers.size())});
        read.subscribers.push_back({frame.node, static_cast<std::uint32_t>(sources.size() - 1)});
        kept = sources.end() - 1;
    }
    swap_sources(nodes, sources, next, static_cast<std::uint32_t>(kept - sources.begin()));
    ++observer.sources_read;
    publish_observer();
}

void ReactiveRuntime::mark_subscribers(const NodeSlot& changed, NodeState level) {
    // Readers of memos are marked depth first; the drain puts the effects in
    // order in any case.
    for (const Edge& edge : changed.subscribers) mark_subscriber(edge, level);
}

[[gnu::noinline]] void ReactiveRuntime::mark_readers(const NodeSlot& memo) {
    const NodeSlot* marked_memo = &memo;
    for (;;) {
        // The lone reader of the memo just marked, as along a chain of
        // memos, is marked next without the list: the same order as
        // through it.
        Edge next;
        if (marked_memo && marked_memo->subscribers.size() == 1) {
            next = marked_memo->subscribers.front();
        } else {
            if (marked_memo) push_subscribers(work_list, *marked_memo);
            if (work_list.empty()) return;
            next = work_list.back();
            work_list.pop_back();
        }
        NodeSlot* reader = nodes.get_once_live(next.node);
        marked_memo = reader && mark({next.node, next.position, NodeState::Check}, *reader) ? reader : nullptr;
    }
}

void ReactiveRuntime::push_pending_growing(ReactiveKey key) {
    pending.reserve(std::max<std::size_t>(16, 2 * pending.capacity()));
    pending.push_back(key);
}

void ReactiveRuntime::take_pending(std::vector<ReactiveKey>& taken) {
    // A short list is copied: swapping reads both ends of `pending` in one
    // wide load, which stalls on the write that has just queued an effect.
    // A long one is swapped, cheaper than its copy.
    constexpr std::size_t copied_at_most = 64;
    if (pending.size() <= copied_at_most) {
        taken.assign(pending.begin(), pending.end());
        pending.clear();
    } else {
        taken.clear();
        std::swap(taken, pending);
    }
    const bool in_order = std::exchange(pending_in_order, true);
    if (in_order) return;
    // Gone effects sort last.
    const auto order_of = [this](ReactiveKey key) {
        const NodeSlot* node = nodes.get(key);
        return node ? DrainOrder{node->priority, node->depth, node->sequence}
                    : DrainOrder{255, std::numeric_limits<std::uint32_t>::max(),
                                 std::numeric_limits<std::uint64_t>::max()};
    };
    std::ranges::stable_sort(taken, {}, order_of);
}

std::vector<CleanupCallback> ReactiveRuntime::clear_sources(ReactiveKey key) {
    NodeSlot& node = nodes.at(key);
    for (const Edge& edge : node.sources) {
        if (NodeSlot* source = nodes.get(edge.node))
            remove_edge(nodes, source->subscribers, edge.position, &NodeSlot::sources);
    }
    node.sources.clear();
    node.sources_read = 0;
    publish_observer();
    return std::exchange(node.cleanups, {});
}

void ReactiveRuntime::clear_subscribers(NodeSlot& node) {
    for (const Edge& edge : node.subscribers) {
        if (NodeSlot* subscriber = nodes.get(edge.node)) remove_source(nodes, *subscriber, edge.position);
    }
    node.subscribers.clear();
    publish_observer();
}

void track(ReactiveKey node) {
    HeldRuntime runtime;
    runtime->track(node);
}

void pop_observer() noexcept {
    if (ReactiveRuntime* runtime = runtime_if_free()) runtime->pop_observer();
}

namespace detail {
void push_untracked_marker() {
    HeldRuntime runtime;
    runtime->push_untracked_marker();
}
} // namespace detail

} // namespace kuv
