// Values of deferred columns remembered after a commit, so that the model
// layer need not read them back. Bounded by a byte budget; the oldest
// entries go first.
#pragma once

#include <kuv/persistence/model_registration.hpp>

#include <deque>
#include <tuple>

namespace kuv::persistence {

class RecordMemo final {
public:
    explicit RecordMemo(std::size_t budget) : m_budget(budget) {}

    void remember(model::KeyHandle type, DeferredValue value);
    [[nodiscard]] const SqlValue* find(model::KeyHandle type, model::KeyHandle record, std::string_view column) const;
    void forget_record(model::KeyHandle type, model::KeyHandle record);
    void forget_type(model::KeyHandle type);
    [[nodiscard]] std::size_t total() const { return m_total; }

private:
    using Key = std::tuple<model::KeyHandle, model::KeyHandle, std::string>;
    struct Entry {
        SqlValue value;
        std::size_t size = 0;
    };
    void erase(std::map<Key, Entry>::iterator entry);

    std::size_t m_budget;
    std::size_t m_total = 0;
    std::map<Key, Entry> m_entries;
    std::deque<Key> m_order;
};

} // namespace kuv::persistence
