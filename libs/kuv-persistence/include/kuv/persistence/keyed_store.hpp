// The in-memory items of one model, in insertion order, found by key: here
// the link rows of many-to-many relations, keyed by the pair of their ids
// with the position as value. Readers may share it across threads; every
// removal is announced on the remover's change feed.
//
// While changes are captured (model::CaptureChanges), a removal announced as
// a deletion carries the removed item (a LinkItem) and its old position (a
// 64-bit index); while they are suppressed it only wakes the triggers.
#pragma once

#include <kuv/model/change_feed.hpp>

#include <atomic>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kuv::persistence {

struct LinkItem {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    double position = 0;
};

class KeyedStore final {
public:
    explicit KeyedStore(model::KeyHandle model) : m_shared(std::make_shared<Shared>()), m_model(model) {}

    [[nodiscard]] std::optional<double> get(std::uint64_t first, std::uint64_t second) const;
    [[nodiscard]] bool lacks(model::KeyHandle key) const;
    void upsert(const std::vector<LinkItem>& items);
    // Removes the item and announces the item change [model, key], then the
    // collection change [model, no_key].
    void remove(std::string_view property, model::ChangeKind kind, model::KeyHandle key);
    [[nodiscard]] std::uint64_t version() const { return m_shared->version.load(); }

private:
    struct Shared {
        mutable std::shared_mutex lock;
        bool poisoned = false;
        std::vector<LinkItem> items;
        std::unordered_map<model::KeyHandle, std::size_t> index;
        std::atomic<std::uint64_t> version{0};
    };
    static model::KeyHandle key_of(const LinkItem& item);
    // Under the write lock, before the item goes.
    [[nodiscard]] model::ChangePayloads removal_payloads(model::ChangeKind kind, model::KeyHandle key) const;
    static void announce(const std::vector<model::KeyHandle>& path, std::string_view property, model::ChangeKind kind,
                         model::ChangePayloads payloads);
    [[nodiscard]] std::optional<std::size_t> position_of(model::KeyHandle key) const;
    void check_poison() const;

    std::shared_ptr<Shared> m_shared;
    model::KeyHandle m_model;
};

} // namespace kuv::persistence
