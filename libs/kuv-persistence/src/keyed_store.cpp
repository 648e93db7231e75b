/*
 * Keeps link items in an ordered list, with an index from pair key to list position, in a shared
 * state behind a reader-writer lock. Lookups take the lock shared; upsert and remove take it
 * exclusively and raise the version once it is released. A write that throws half-way poisons the
 * store, and later calls then panic rather than use a list and an index that may disagree. remove
 * announces its change to the model feed, while upsert leaves that to its caller.
 */
#include <kuv/persistence/keyed_store.hpp>

#include <kuv/base/panic.hpp>

#include <algorithm>
#include <mutex>

namespace kuv::persistence {

model::KeyHandle KeyedStore::key_of(const LinkItem& item) { return model::intern(model::Key::pair(item.first, item.second)); }

// Takes no lock itself, like position_of: the caller must already hold it.
void KeyedStore::check_poison() const {
    if (m_shared->poisoned) throw Panic("store poisoned");
}

std::optional<std::size_t> KeyedStore::position_of(model::KeyHandle key) const {
    auto found = m_shared->index.find(key);
    // An index entry past the end of the list counts as absent, so callers can use the position
    // without a further check.
    if (found == m_shared->index.end() || found->second >= m_shared->items.size()) return std::nullopt;
    return found->second;
}

std::optional<double> KeyedStore::get(std::uint64_t first, std::uint64_t second) const {
    std::shared_lock lock(m_shared->lock);
    check_poison();
    auto position = position_of(model::intern(model::Key::pair(first, second)));
    if (!position) return std::nullopt;
    return m_shared->items[*position].position;
}

bool KeyedStore::lacks(model::KeyHandle key) const {
    std::shared_lock lock(m_shared->lock);
    check_poison();
    return !position_of(key);
}

void KeyedStore::upsert(const std::vector<LinkItem>& items) {
    {
        std::unique_lock lock(m_shared->lock);
        check_poison();
        try {
            for (const auto& item : items) {
                const model::KeyHandle key = key_of(item);
                // A known pair is replaced in place and a new one goes to the end. A pair that
                // occurs twice in one call finds its own entry the second time, so the last item
                // wins.
                if (auto position = position_of(key)) {
                    m_shared->items[*position] = item;
                } else {
                    // The size before the push is the position the new item will get, so this line
                    // has to come first.
                    m_shared->index[key] = m_shared->items.size();
                    m_shared->items.push_back(item);
                }
            }
        } catch (...) {
            m_shared->poisoned = true;
            throw;
        }
    }
    m_shared->version.fetch_add(1);
}

void KeyedStore::remove(std::string_view property, model::ChangeKind kind, model::KeyHandle key) {
    model::ChangePayloads payloads;
    {
        std::unique_lock lock(m_shared->lock);
        check_poison();
        try {
            // Must come before the erase, as the payloads hold the old position and value. They
            // are built only while changes are being captured.
            if (model::change_capture_active()) payloads = removal_payloads(kind, key);
            auto found = m_shared->index.find(key);
            if (found != m_shared->index.end()) {
                const std::size_t position = found->second;
                m_shared->index.erase(found);
                if (position < m_shared->items.size()) {
                    m_shared->items.erase(m_shared->items.begin() + static_cast<std::ptrdiff_t>(position));
                }
                m_shared->index.clear();
                // Erasing moves each later item down by one, so the index is rebuilt. With A, B, C
                // in the list and B removed, C goes from position 2 to 1.
                for (std::size_t i = 0; i < m_shared->items.size(); ++i) m_shared->index[key_of(m_shared->items[i])] = i;
            }
        } catch (...) {
            m_shared->poisoned = true;
            throw;
        }
    }
    m_shared->version.fetch_add(1);
    // Announced after the lock is released, so that a listener can read this store without a
    // deadlock. The first path names the record, the second has no_key in its place.
    announce({m_model, key}, property, kind, std::move(payloads));
    announce({m_model, model::no_key}, property, kind, {});
}

model::ChangePayloads KeyedStore::removal_payloads(model::ChangeKind kind, model::KeyHandle key) const {
    if (kind != model::ChangeKind::Delete) return {};
    model::ChangePayloads payloads;
    const auto scanned = std::ranges::find(m_shared->items, key, key_of);
    if (scanned != m_shared->items.end()) {
        const auto old_position = static_cast<std::uint64_t>(scanned - m_shared->items.begin());
        payloads.index = std::make_shared<const AnyValue>(AnyValue::make<std::uint64_t>(old_position));
    }
    if (const auto position = position_of(key)) {
        payloads.value = std::make_shared<const AnyValue>(AnyValue::make<LinkItem>(m_shared->items[*position]));
    }
    return payloads;
}

void KeyedStore::announce(const std::vector<model::KeyHandle>& path, std::string_view property, model::ChangeKind kind,
                          model::ChangePayloads payloads) {
    // While changes are suppressed the path is only woken: no change is emitted and the payloads
    // are dropped.
    if (model::changes_suppressed()) {
        model::wake_path(path);
    } else {
        model::emit(path, property, kind, std::move(payloads));
    }
}

} // namespace kuv::persistence
