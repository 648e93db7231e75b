/*
 * Gives each thread its own FeedState and routes changes through it. track_path grows a tree of
 * path nodes and files a trigger under the last element; emit and wake_path walk that tree with
 * node_key_of and pass the deepest matching key to notify_path, which climbs back to the root and
 * wakes what it finds. Observers and the journal are served before the triggers, and from a
 * snapshot, so an observer can change the subscriptions while it runs. The capture and suppress
 * guards only set state that callers query for themselves.
 */
#include <kuv/model/change_feed.hpp>

#include <kuv/base/borrow_cell.hpp>
#include <kuv/base/panic.hpp>
#include <kuv/base/thread_slot.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/trigger.hpp>

#include <unordered_map>
#include <utility>

namespace kuv::model {

namespace {

struct NodeKeyHash {
    std::size_t operator()(const NodeKey& key) const {
        // The parent's hash is shifted so that equal halves do not cancel: with a hash that
        // returns its input, element 5 under packed parent 5 would otherwise give 0.
        return std::hash<std::uint64_t>{}(key.element) ^
               (std::hash<std::uint64_t>{}((std::uint64_t{key.parent_index} << 32) | key.parent_generation) << 1);
    }
};

struct PathNode {
    std::uint32_t parent_index = 0;
    std::uint32_t parent_generation = 0;
    KeyHandle element = no_key;
    std::uint32_t generation = 0;
    bool occupied = true;
};

using Observers = std::vector<std::pair<std::uint64_t, std::shared_ptr<ChangeObserver>>>;

struct FeedState {
    BorrowCell<std::optional<std::vector<ModelChange>>> journal{std::nullopt, "kuv-model: change journal already in use"};
    BorrowCell<Observers> observers{{}, "kuv-model: change observers already in use"};
    std::optional<std::string> origin;
    std::vector<PathNode> nodes{PathNode{}}; // the root is node (0, 0)
    std::unordered_map<NodeKey, std::uint32_t, NodeKeyHash> children;
    // Uses the same key form as children; the last element of a tracked path gets an entry here,
    // but a node only if a longer path runs through it.
    std::unordered_map<NodeKey, Trigger, NodeKeyHash> triggers;
    std::uint64_t next_observer_id = 1;
    std::uint32_t capture_counter = 0;
    std::uint8_t capture_flag = 0;
    std::uint8_t suppress_flag = 0;

    std::optional<std::uint32_t> child(std::uint32_t node, KeyHandle element) const {
        auto found = children.find(NodeKey{node, nodes[node].generation, element});
        if (found == children.end()) return std::nullopt;
        const PathNode& child_node = nodes[found->second];
        if (!child_node.occupied || child_node.parent_generation != nodes[node].generation) return std::nullopt;
        return found->second;
    }
};

constinit thread_local ThreadSlot<FeedState> t_feed{"kuv-model: change feed used during thread teardown"};

FeedState& feed() { return t_feed.get(); }

// The node of the longest known prefix of the path, paired with the element after it.
NodeKey node_key_of(const FeedState& state, const std::vector<KeyHandle>& path) {
    // With only [1, 2] tracked, [1, 2, 99] steps to the node of 1, finds no child 2 and stops,
    // giving (node of 1, 2), the key track_path used. The loop leaves out the last element, so
    // path[i] stays in range for any path that is not empty.
    std::uint32_t node = 0;
    std::size_t i = 0;
    for (; i + 1 < path.size(); ++i) {
        auto next = state.child(node, path[i]);
        if (!next) break;
        node = *next;
    }
    return NodeKey{node, state.nodes[node].generation, path[i]};
}

} // namespace

std::uint64_t subscribe(ChangeObserver observer) {
    FeedState& state = feed();
    auto observers = state.observers.borrow();
    const std::uint64_t id = state.next_observer_id++;
    // Held by shared_ptr so that emit's snapshot copies pointers, and an observer that
    // unsubscribes itself stays alive until its call ends.
    observers->emplace_back(id, std::make_shared<ChangeObserver>(std::move(observer)));
    return id;
}

void unsubscribe(std::uint64_t id) {
    FeedState* state = t_feed.if_alive();
    if (!state) return;
    auto observers = state->observers.borrow();
    std::erase_if(*observers, [&](const auto& entry) { return entry.first == id; });
}

void emit(const std::vector<KeyHandle>& path, std::string_view property, ChangeKind kind) {
    emit(path, property, kind, ChangePayloads{});
}

void emit(const std::vector<KeyHandle>& path, std::string_view property, ChangeKind kind, ChangePayloads payloads) {
    if (path.empty()) throw Panic("kuv-model: a change path needs at least one element");
    FeedState& state = feed();
    const NodeKey key = node_key_of(state, path);

    Observers snapshot;
    bool journal_open;
    {
        // Both borrows end before an observer runs; one still held would make a subscribe from
        // inside an observer meet a cell in use.
        journal_open = state.journal.borrow()->has_value();
        snapshot = *state.observers.borrow();
    }
    if (journal_open || !snapshot.empty()) {
        ModelChange change{std::vector<KeyHandle>(path), std::string(property), std::move(payloads.value),
                           std::move(payloads.index), state.origin, kind};
        for (const auto& [_, observer] : snapshot) (*observer)(change);
        // The change is moved only now, after the last observer has read it. A change that an
        // observer emits is therefore journaled ahead of this one.
        auto journal = state.journal.borrow();
        if (journal->has_value()) (*journal)->push_back(std::move(change));
    }
    notify_path(key);
}

void wake_path(const std::vector<KeyHandle>& path) {
    if (path.empty()) throw Panic("kuv-model: a change path needs at least one element");
    notify_path(node_key_of(feed(), path));
}

CaptureChanges::CaptureChanges() { ++feed().capture_counter; }
CaptureChanges::~CaptureChanges() {
    if (FeedState* state = t_feed.if_alive()) --state->capture_counter;
}

// An inner guard saves 1 and puts 1 back, the outermost saves 0 and ends the suppression, so
// guards must end in reverse order of creation.
SuppressChanges::SuppressChanges() : m_before(std::exchange(feed().suppress_flag, 1)) {}
SuppressChanges::~SuppressChanges() {
    if (FeedState* state = t_feed.if_alive()) state->suppress_flag = m_before;
}

bool change_capture_active() {
    const FeedState& state = feed();
    return state.capture_flag != 0 || state.capture_counter != 0;
}

// emit does not read this flag; a caller has to ask here first and choose wake_path instead.
bool changes_suppressed() { return feed().suppress_flag != 0; }

bool has_observers() {
    FeedState& state = feed();
    return !state.observers.borrow()->empty();
}

std::optional<std::string> current_origin() { return feed().origin; }

void notify_path(const NodeKey& key) {
    FeedState& state = feed();
    std::vector<NodeKey> keys{key};
    std::uint32_t node = key.parent_index;
    std::uint32_t generation = key.parent_generation;
    while (node != 0 && node < state.nodes.size()) {
        const PathNode& current = state.nodes[node];
        // A generation that differs means the key's parent is no longer the node it was made for;
        // the climb ends, but the keys gathered so far are still woken.
        if (!current.occupied || current.generation != generation) break;
        keys.push_back(NodeKey{current.parent_index, current.parent_generation, current.element});
        node = current.parent_index;
        generation = current.parent_generation;
    }
    // Copied out first, so that no iterator into the map is in use while notify runs.
    std::vector<Trigger> woken;
    for (const NodeKey& wake_key : keys) {
        if (auto found = state.triggers.find(wake_key); found != state.triggers.end()) woken.push_back(found->second);
    }
    for (const Trigger& trigger : woken) trigger.notify();
}

void track_path(const std::vector<KeyHandle>& path) {
    if (path.empty()) throw Panic("kuv-model: a trigger path needs at least one element");
    FeedState& state = feed();
    std::uint32_t node = 0;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        if (auto next = state.child(node, path[i])) {
            node = *next;
            continue;
        }
        // The new node lands at the old size: the first reader of [1, 2] puts element 1 at index 1
        // and files its trigger under (1, 0, 2).
        const auto index = static_cast<std::uint32_t>(state.nodes.size());
        state.nodes.push_back(PathNode{node, state.nodes[node].generation, path[i], 0, true});
        state.children.emplace(NodeKey{node, state.nodes[node].generation, path[i]}, index);
        node = index;
    }
    const NodeKey key{node, state.nodes[node].generation, path.back()};
    auto found = state.triggers.find(key);
    if (found == state.triggers.end()) {
        // The feed's triggers live as long as the thread, not as the first reader.
        Trigger trigger = with_owner(root_owner(), [] { return Trigger(); });
        found = state.triggers.emplace(key, trigger).first;
    }
    found->second.track();
}

} // namespace kuv::model
