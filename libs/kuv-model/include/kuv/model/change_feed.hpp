// The per-thread model change feed. Whoever changes model data emits a
// ModelChange naming the changed thing by a key path; the feed hands it, on
// the emitting thread, to the thread's observers, appends it to the journal
// when one is open, and wakes the triggers attached to the path or to any of
// its prefixes.
//
//   std::uint64_t id = subscribe([](const ModelChange& c) { ... });
//   emit({model, row}, "title", ChangeKind::Update);
//   unsubscribe(id);
#pragma once

#include <kuv/base/any_value.hpp>
#include <kuv/model/key.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kuv::model {

// A field set, a record stored whole, a record removed, a relation link of
// the record changed.
enum class ChangeKind : std::uint8_t { Update = 0, Insert = 1, Delete = 2, Linked = 3 };

struct ModelChange {
    // [model], [model, row] or [model, row, property hash, ...]; no_key in a
    // position means that no key is given there.
    std::vector<KeyHandle> path;
    std::string property;
    std::shared_ptr<const AnyValue> value;
    std::shared_ptr<const AnyValue> index;
    std::optional<std::string> origin;
    ChangeKind kind = ChangeKind::Update;
};

using ChangeObserver = std::function<void(const ModelChange&)>;

// A node of the key-path tree: (parent node, path element).
struct NodeKey {
    std::uint32_t parent_index = 0;
    std::uint32_t parent_generation = 0;
    KeyHandle element = no_key;
    friend bool operator==(const NodeKey&, const NodeKey&) = default;
};

// Registers an observer under the thread's next id (the first is 1).
std::uint64_t subscribe(ChangeObserver observer);
// Removes every observer with that id; nothing once the thread's feed is gone.
void unsubscribe(std::uint64_t id);

// Hands the change to the thread's observers and journal, then wakes the
// triggers of the path and its prefixes. Builds nothing when neither an
// observer nor a journal exists. `path` must not be empty.
void emit(const std::vector<KeyHandle>& path, std::string_view property, ChangeKind kind);
// The same, the change carrying these payloads (a keyed store's removal
// while changes are captured: the removed item and its old position).
struct ChangePayloads {
    std::shared_ptr<const AnyValue> value;
    std::shared_ptr<const AnyValue> index;
};
void emit(const std::vector<KeyHandle>& path, std::string_view property, ChangeKind kind, ChangePayloads payloads);
// Wakes the triggers of the path and its prefixes, announcing nothing.
void wake_path(const std::vector<KeyHandle>& path);
inline void emit_change(const std::vector<KeyHandle>& path, std::string_view property) {
    emit(path, property, ChangeKind::Update);
}

bool change_capture_active();
bool changes_suppressed();

// While one lives on the thread, changes are captured: keyed stores attach
// what they removed and relations do their capture work. Nests.
class CaptureChanges {
public:
    CaptureChanges();
    ~CaptureChanges();
    CaptureChanges(const CaptureChanges&) = delete;
    CaptureChanges& operator=(const CaptureChanges&) = delete;
};

// While one lives on the thread, keyed stores wake the triggers of what they
// change but hand no observer and no journal a change.
class SuppressChanges {
public:
    SuppressChanges();
    ~SuppressChanges();
    SuppressChanges(const SuppressChanges&) = delete;
    SuppressChanges& operator=(const SuppressChanges&) = delete;

private:
    std::uint8_t m_before;
};
bool has_observers();
std::optional<std::string> current_origin();

// Wakes the triggers of the node key and of each of its ancestors.
void notify_path(const NodeKey& key);

// Subscribes the running effect to changes emitted for `path` or below it:
// the reading side for reactive readers of model data. Creates the path's
// nodes and its trigger on first use.
void track_path(const std::vector<KeyHandle>& path);

} // namespace kuv::model
