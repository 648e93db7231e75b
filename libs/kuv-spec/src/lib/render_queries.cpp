/*
 * Answers questions about nodes, host frames and text selections. Node marks live in sets of the
 * calling thread, so a mark made on one thread is unseen on another. Frame probes are shared by
 * the whole process behind a mutex.
 */
#include <kuv/spec/render_queries.hpp>

#include <algorithm>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace kuv {

namespace {

struct NodeInputSets {
    std::unordered_set<std::uint64_t> key_input;
    std::unordered_set<std::uint64_t> text_input;
};

// Widgets may be torn down while the thread exits; after the sets are gone
// every question answers false.
thread_local bool node_sets_gone = false;

struct NodeSetsHolder {
    NodeInputSets sets;
    // The flag has no destructor, so it can still be read after the sets are destroyed.
    ~NodeSetsHolder() { node_sets_gone = true; }
};

// Null once this thread's sets are gone, so each caller tests the pointer. The flag must be
// checked before the holder is touched.
NodeInputSets* node_sets() {
    if (node_sets_gone) return nullptr;
    thread_local NodeSetsHolder holder;
    return &holder.sets;
}

struct Probes {
    std::mutex mutex;
    std::vector<std::function<bool()>> list;
};

Probes& probes() {
    static Probes* shared = new Probes();  // asked by any thread until the process ends
    return *shared;
}

} // namespace

void spec_mark_key_input(std::uint64_t node) {
    if (auto* sets = node_sets()) sets->key_input.insert(node);
}

void spec_mark_text_input(std::uint64_t node) {
    if (auto* sets = node_sets()) sets->text_input.insert(node);
}

bool spec_set_contains(std::uint64_t node) {
    const auto* sets = node_sets();
    return sets && sets->key_input.contains(node);
}

bool spec_sets_contain_both(std::uint64_t node) {
    const auto* sets = node_sets();
    return sets && sets->text_input.contains(node) && sets->key_input.contains(node);
}

// Clears both marks; without it a later node with the same number would inherit them.
void spec_sets_forget(std::uint64_t node) {
    if (auto* sets = node_sets()) {
        sets->key_input.erase(node);
        sets->text_input.erase(node);
    }
}

void add_host_frame_probe(std::function<bool()> probe) {
    auto& shared = probes();
    std::lock_guard lock(shared.mutex);
    shared.list.push_back(std::move(probe));
}

// True when no probe is registered; stops at the first probe that answers false.
bool host_frames_settled() {
    std::vector<std::function<bool()>> list;
    {
        auto& shared = probes();
        std::lock_guard lock(shared.mutex);
        // Probes run on a copy, after the lock is released, so one that registers another probe
        // does not deadlock.
        list = shared.list;
    }
    return std::all_of(list.begin(), list.end(), [](const auto& probe) { return probe(); });
}

// Offsets count characters: each byte that is not a UTF-8 continuation byte adds one. For "héllo",
// 6 bytes but 5 characters, a selection of 9 to 2 becomes 2 to 5.
std::pair<std::uint64_t, std::uint64_t> clamp_selection(std::uint64_t start, std::uint64_t end, std::string_view text) {
    const auto characters = static_cast<std::uint64_t>(
        std::count_if(text.begin(), text.end(), [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }));
    start = std::min(start, characters);
    end = std::min(end, characters);
    return {std::min(start, end), std::max(start, end)};
}

} // namespace kuv
