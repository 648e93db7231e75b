// The observer stack, dependency edges and change propagation.
#include "runtime_private.hpp"

#include <kuv/reactive/tracking.hpp>

#include <algorithm>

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

} // namespace

void ReactiveRuntime::track(ReactiveKey source) {
    if (observers.empty()) return;
    const ObserverFrame frame = observers.back();
    if (frame.node.version == 0 || frame.node == source) return;
    NodeSlot& observer = nodes.at(frame.node);
    NodeSlot& read = nodes.at(source);
    std::uint64_t& tracked_in_run = head(source).tracked_in_run;
    if (tracked_in_run == frame.run) return;
    // A later stamp means a nested run read it since; only then can it
    // already be among this observer's sources without carrying its stamp.
    if (tracked_in_run > frame.run &&
        std::ranges::any_of(observer.sources, [&](const Edge& edge) { return edge.node == source; })) {
        tracked_in_run = frame.run;
        return;
    }
    tracked_in_run = frame.run;
    observer.sources.push_back({source, static_cast<std::uint32_t>(read.subscribers.size())});
    read.subscribers.push_back({frame.node, static_cast<std::uint32_t>(observer.sources.size() - 1)});
}

void ReactiveRuntime::mark_dirty(ReactiveKey changed, NodeState level) {
    const NodeSlot& origin = nodes.at(changed);
    work_list.clear();
    for (const Edge& edge : origin.subscribers) work_list.emplace_back(edge.node, level);
    while (!work_list.empty()) {
        const auto [key, key_level] = work_list.back();
        work_list.pop_back();
        NodeSlot* node = nodes.get(key);
        if (!node || node->state >= key_level) continue;
        node->state = key_level;
        switch (node->kind) {
        case NodeKind::Signal:
            break;
        case NodeKind::Memo:
            for (const Edge& edge : node->subscribers) work_list.emplace_back(edge.node, NodeState::Check);
            break;
        case NodeKind::Effect:
            if (!node->queued) {
                node->queued = true;
                pending.push_back(key);
            }
            break;
        }
    }
}

std::vector<CleanupCallback> ReactiveRuntime::clear_sources(ReactiveKey key) {
    NodeSlot& node = nodes.at(key);
    for (const Edge& edge : node.sources) {
        if (NodeSlot* source = nodes.get(edge.node))
            remove_edge(nodes, source->subscribers, edge.position, &NodeSlot::sources);
    }
    node.sources.clear();
    return std::exchange(node.cleanups, {});
}

void ReactiveRuntime::clear_subscribers(NodeSlot& node) {
    for (const Edge& edge : node.subscribers) {
        if (NodeSlot* subscriber = nodes.get(edge.node))
            remove_edge(nodes, subscriber->sources, edge.position, &NodeSlot::subscribers);
    }
    node.subscribers.clear();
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
