// The dynamic D-Bus value: sixteen alternatives, each owning what it holds
// (copying copies deeply), with marshalling into a Writer and unmarshalling
// from a Reader in either byte order.
//
//   auto props = dbus::Value::string_dict({{"count", dbus::Value(std::int64_t{3})}});
//   dbus::Writer writer;
//   if (auto ok = props.marshal(writer); !ok) { /* ok.error().display() */ }
//
// Every string is checked for UTF-8 before it is marshalled ("string is not
// UTF-8"): the bus daemon drops a connection that sends bad text.
#pragma once

#include <kuv/platform-linux/error.hpp>
#include <kuv/platform-linux/signature.hpp>
#include <kuv/platform-linux/wire.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kuv::dbus {

class Value;

// An owning, deeply copied pointer: how a value holds a value.
class Box {
public:
    explicit Box(Value value);
    Box(const Box& other);
    Box(Box&&) noexcept = default;
    Box& operator=(const Box& other);
    Box& operator=(Box&&) noexcept = default;
    ~Box();

    const Value& operator*() const { return *m_value; }
    const Value* operator->() const { return m_value.get(); }

private:
    std::unique_ptr<Value> m_value;
};

class Value {
public:
    struct String {
        std::string text;
        bool operator==(const String&) const = default;
    };
    struct ObjectPath {
        std::string text;
        bool operator==(const ObjectPath&) const = default;
    };
    struct Signature {
        std::string text;
        bool operator==(const Signature&) const = default;
    };
    // The element signature is kept, so an empty array still has a type.
    struct Array {
        std::string element;
        std::vector<Value> items;
        bool operator==(const Array&) const;
    };
    struct Struct {
        std::vector<Value> fields;
        bool operator==(const Struct&) const;
    };
    struct DictEntry {
        Box key;
        Box value;
        bool operator==(const DictEntry&) const;
    };
    struct Variant {
        Box inner;
        bool operator==(const Variant&) const;
    };

    // Alternatives in type-code order: y b n q i u x t d s o g, then a ( { v.
    using Data = std::variant<std::uint8_t, bool, std::int16_t, std::uint16_t, std::int32_t, std::uint32_t,
                              std::int64_t, std::uint64_t, double, String, ObjectPath, Signature, Array, Struct,
                              DictEntry, Variant>;

    template <class T>
        requires std::is_constructible_v<Data, T&&> && (!std::is_same_v<std::remove_cvref_t<T>, Value>)
    Value(T&& data) : m_data(std::forward<T>(data)) {}

    static Value string(std::string text) { return Value(String{std::move(text)}); }
    static Value object_path(std::string text) { return Value(ObjectPath{std::move(text)}); }
    static Value signature_text(std::string text) { return Value(Signature{std::move(text)}); }
    static Value array(std::string element, std::vector<Value> items = {});
    static Value structure(std::vector<Value> fields) { return Value(Struct{std::move(fields)}); }
    static Value dict_entry(Value key, Value value);
    static Value variant(Value inner);
    // An "ay" array with one Byte per input byte.
    static Value byte_array(std::span<const std::uint8_t> bytes);
    // An "a{sv}" dictionary of the pairs in order, each value wrapped in a
    // variant; a non-empty `wanted` list keeps only the pairs it names.
    static Value string_dict(const std::vector<std::pair<std::string, Value>>& pairs,
                             std::span<const std::string> wanted = {});

    const Data& data() const { return m_data; }
    template <class T>
    const T* get_if() const {
        return std::get_if<T>(&m_data);
    }
    bool is_basic() const { return m_data.index() < basic_type_codes.size(); }

    // Readers that look through any number of variant wrappers first.
    std::optional<std::string_view> as_str() const;
    const std::vector<Value>* as_array() const;
    const std::vector<Value>* as_struct() const;

    std::string signature() const;
    bool matches_signature(std::string_view signature) const;

    Result<void> marshal(Writer& writer, int depth = 0) const;
    // Reads one value of the single complete type `signature`.
    static Result<Value> unmarshal(Reader& reader, std::string_view signature, int depth = 0);

    bool operator==(const Value&) const = default;

private:
    Data m_data;
};

} // namespace kuv::dbus
