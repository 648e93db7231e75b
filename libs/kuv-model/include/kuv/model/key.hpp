// Model keys and their process-wide handles. Change paths, caches and keyed
// stores carry a KeyHandle, one 64-bit number per key, instead of the key
// itself: an integer key is its own handle, every other key is interned once
// per process and its handle is its position in the interner's table.
//
//   KeyHandle h = intern(Key::text("inbox"));
//   std::optional<Key> k = resolve(h);   // Key::text("inbox")
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace kuv::model {

using KeyHandle = std::uint64_t;

// Names no key; interning never produces it.
inline constexpr KeyHandle no_key = ~KeyHandle{0};
// Set on every interned handle; clear on an integer key.
inline constexpr KeyHandle interned_bit = KeyHandle{1} << 63;

struct Uuid {
    std::array<std::uint8_t, 16> bytes{}; // big-endian
    friend bool operator==(const Uuid&, const Uuid&) = default;
};

struct KeyPair {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    friend bool operator==(const KeyPair&, const KeyPair&) = default;
};

class Key final {
public:
    // An integer below 2^63; larger values are a programming error.
    static Key integer(std::uint64_t value);
    static Key uuid(Uuid value) { return Key(value); }
    static Key text(std::string value) { return Key(std::make_shared<const std::string>(std::move(value))); }
    static Key text(std::shared_ptr<const std::string> shared) { return Key(std::move(shared)); }
    static Key pair(std::uint64_t first, std::uint64_t second) { return Key(KeyPair{first, second}); }

    [[nodiscard]] const std::uint64_t* as_integer() const { return std::get_if<std::uint64_t>(&m_value); }
    [[nodiscard]] const Uuid* as_uuid() const { return std::get_if<Uuid>(&m_value); }
    [[nodiscard]] const std::string* as_text() const;
    [[nodiscard]] const std::shared_ptr<const std::string>* shared_text() const {
        return std::get_if<std::shared_ptr<const std::string>>(&m_value);
    }
    [[nodiscard]] const KeyPair* as_pair() const { return std::get_if<KeyPair>(&m_value); }

    // Texts compare by their bytes, not by the shared object.
    friend bool operator==(const Key& a, const Key& b);

    [[nodiscard]] std::size_t hash() const;

private:
    using Value = std::variant<std::uint64_t, Uuid, std::shared_ptr<const std::string>, KeyPair>;
    explicit Key(Value value) : m_value(std::move(value)) {}
    Value m_value;
};

// The key's handle: an integer key is its own handle; any other key is
// interned on first use. Two threads interning one new key get one handle.
KeyHandle intern(const Key& key);

// The key a handle stands for; none for an index that was never issued.
std::optional<Key> resolve(KeyHandle handle);

} // namespace kuv::model
