/*
 * Interns keys in a table and an index that one shared mutex guards, and defines how keys compare
 * and hash. Entry i of the table holds the key whose handle is i with the top bit set; entries are
 * only appended, so a handle keeps its meaning for the life of the process. Integer keys pass
 * through intern and resolve without touching the table or its lock.
 */
#include <kuv/model/key.hpp>

#include <kuv/base/panic.hpp>

#include <functional>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace kuv::model {

namespace {

constexpr const char* poisoned_message = "key interner poisoned";

struct KeyHash {
    std::size_t operator()(const Key& key) const { return key.hash(); }
};

class KeyInterner final {
public:
    KeyHandle intern(const Key& key) {
        {
            std::shared_lock lock(m_lock);
            check_poison();
            if (auto found = m_index.find(key); found != m_index.end()) return found->second;
        }
        // A shared lock cannot be upgraded, so another thread may add the key between the two
        // locks; hence the second lookup.
        std::unique_lock lock(m_lock);
        check_poison();
        if (auto found = m_index.find(key); found != m_index.end()) return found->second;
        // A failure half-way (out of memory) would leave the table and the index
        // out of step; later users must not trust them.
        try {
            const KeyHandle handle = m_entries.size() | interned_bit;
            m_entries.push_back(key);
            m_index.emplace(key, handle);
            return handle;
        } catch (...) {
            m_poisoned = true;
            throw;
        }
    }

    std::optional<Key> resolve(KeyHandle handle) {
        std::shared_lock lock(m_lock);
        check_poison();
        // no_key also has the top bit set; masked it becomes 2^63 - 1, far past the table's end,
        // and resolves to nothing.
        const KeyHandle index = handle & ~interned_bit;
        if (index >= m_entries.size()) return std::nullopt;
        // Returned as a copy, since a later push_back may move the entries once the lock is
        // released.
        return m_entries[index];
    }

private:
    void check_poison() const {
        if (m_poisoned) throw Panic(poisoned_message);
    }

    std::shared_mutex m_lock;
    bool m_poisoned = false;
    std::vector<Key> m_entries;
    std::unordered_map<Key, KeyHandle, KeyHash> m_index;
};

KeyInterner& interner() {
    // Never destroyed: handles are used by threads that may outlive main's statics.
    static auto* instance = new KeyInterner();
    return *instance;
}

std::size_t combine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

} // namespace

// A value with the top bit set would be taken for an interned handle, so 2^63 - 1 is the largest
// accepted.
Key Key::integer(std::uint64_t value) {
    if (value & interned_bit) throw Panic("kuv-model: integer key must be below 2^63");
    return Key(value);
}

const std::string* Key::as_text() const {
    auto shared = shared_text();
    return shared ? shared->get() : nullptr;
}

bool operator==(const Key& a, const Key& b) {
    if (a.m_value.index() != b.m_value.index()) return false;
    // The variant's own comparison would compare the shared pointers. Both sides hold a text here,
    // as the indexes are equal.
    if (auto text = a.as_text()) return *text == *b.as_text();
    return a.m_value == b.m_value;
}

std::size_t Key::hash() const {
    // Seeding with the variant's index keeps the forms apart. Whatever operator== calls equal must
    // hash alike, so a text is hashed by its bytes.
    std::size_t seed = m_value.index();
    if (auto integer = as_integer()) return combine(seed, std::hash<std::uint64_t>{}(*integer));
    if (auto text = as_text()) return combine(seed, std::hash<std::string>{}(*text));
    if (auto pair = as_pair()) {
        return combine(combine(seed, std::hash<std::uint64_t>{}(pair->first)), std::hash<std::uint64_t>{}(pair->second));
    }
    std::string_view bytes(reinterpret_cast<const char*>(as_uuid()->bytes.data()), 16);
    return combine(seed, std::hash<std::string_view>{}(bytes));
}

KeyHandle intern(const Key& key) {
    if (auto integer = key.as_integer()) return *integer;
    return interner().intern(key);
}

std::optional<Key> resolve(KeyHandle handle) {
    if (!(handle & interned_bit)) return Key::integer(handle);
    return interner().resolve(handle);
}

} // namespace kuv::model
