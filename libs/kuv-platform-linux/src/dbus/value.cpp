/*
 * Builds D-Bus values, reads them, and derives or checks their type signatures. A value can hold
 * other values, so dictionary entries and variants keep theirs in a Box, a heap cell with value
 * semantics. The factories nest: string_dict wraps each value with variant, pairs it with
 * dict_entry and collects the pairs with array. The as_ readers look through variants first, while
 * signature and matches_signature judge the value as it stands and recurse into its parts.
 */
#include <kuv/platform-linux/value.hpp>

#include <algorithm>

namespace kuv::dbus {

Box::Box(Value value) : m_value(std::make_unique<Value>(std::move(value))) {}
// Copies are deep: the new box gets its own Value, so changing one never shows in the other.
Box::Box(const Box& other) : m_value(std::make_unique<Value>(*other.m_value)) {}
Box& Box::operator=(const Box& other) {
    // The copy is complete before the old value is released, so a throwing copy leaves the box
    // unchanged.
    if (this != &other) m_value = std::make_unique<Value>(*other.m_value);
    return *this;
}
Box::~Box() = default;

// The element text takes part in the comparison, so empty arrays of "s" and of "y" are not equal.
bool Value::Array::operator==(const Array&) const = default;
bool Value::Struct::operator==(const Struct&) const = default;
// Compares the values inside the boxes, not the pointers that hold them.
bool Value::DictEntry::operator==(const DictEntry& other) const {
    return *key == *other.key && *value == *other.value;
}
bool Value::Variant::operator==(const Variant& other) const { return *inner == *other.inner; }

// The element signature is stored as given and not checked against the items. An empty array has
// no other record of its type.
Value Value::array(std::string element, std::vector<Value> items) {
    return Value(Array{std::move(element), std::move(items)});
}

Value Value::dict_entry(Value key, Value value) { return Value(DictEntry{Box(std::move(key)), Box(std::move(value))}); }

Value Value::variant(Value inner) { return Value(Variant{Box(std::move(inner))}); }

Value Value::byte_array(std::span<const std::uint8_t> bytes) {
    std::vector<Value> items;
    items.reserve(bytes.size());
    for (std::uint8_t byte : bytes) items.emplace_back(byte);
    return array("y", std::move(items));
}

// Keeps the order and any duplicates of the pairs. An empty `wanted` keeps every pair; with wanted
// = {"b"}, the pairs a and b give an a{sv} array holding only b.
Value Value::string_dict(const std::vector<std::pair<std::string, Value>>& pairs, std::span<const std::string> wanted) {
    std::vector<Value> entries;
    for (const auto& [name, value] : pairs) {
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), name) == wanted.end()) continue;
        entries.push_back(dict_entry(string(name), variant(value)));
    }
    return array("{sv}", std::move(entries));
}

namespace {

// The result refers into the given value, or is that value itself when it is no variant, so it
// must not outlive it.
const Value& unwrap_variants(const Value& value) {
    const Value* current = &value;
    while (auto* variant = current->get_if<Value::Variant>()) current = &*variant->inner;
    return *current;
}

} // namespace

// The view points at text owned by this value. A string inside two nested variants is found as
// well.
std::optional<std::string_view> Value::as_str() const {
    const Value& value = unwrap_variants(*this);
    if (auto* s = value.get_if<String>()) return s->text;
    if (auto* o = value.get_if<ObjectPath>()) return o->text;
    if (auto* g = value.get_if<Signature>()) return g->text;
    return std::nullopt;
}

const std::vector<Value>* Value::as_array() const {
    auto* array = unwrap_variants(*this).get_if<Array>();
    return array ? &array->items : nullptr;
}

const std::vector<Value>* Value::as_struct() const {
    auto* structure = unwrap_variants(*this).get_if<Struct>();
    return structure ? &structure->fields : nullptr;
}

std::string Value::signature() const {
    // The code table is indexed by the alternative held in m_data, so both must keep the same
    // order.
    if (is_basic()) return std::string(1, basic_type_codes[m_data.index()]);
    if (auto* array = get_if<Array>()) return "a" + array->element;
    if (auto* structure = get_if<Struct>()) {
        std::string text = "(";
        for (const Value& field : structure->fields) text += field.signature();
        return text + ")";
    }
    if (auto* entry = get_if<DictEntry>()) {
        // Appending rather than `"{" + ...` sidesteps a false -Wrestrict of GCC 12.
        std::string text = "{";
        text += entry->key->signature();
        text += entry->value->signature();
        return text + "}";
    }
    return "v";
}

bool Value::matches_signature(std::string_view signature) const {
    // The text must be one complete type with nothing after it: "ss" is refused even for a string.
    auto length = dbus::Signature::parse_single(signature);
    if (!length || *length != signature.size()) return false;
    // Only the declared element type is compared; the items are not visited.
    if (auto* array = get_if<Array>()) return signature.substr(1) == array->element && signature[0] == 'a';
    if (auto* structure = get_if<Struct>()) {
        if (signature.front() != '(' || structure->fields.empty()) return false;
        // For "(sy)" the rest starts as "sy" and each field takes one type off its front. Running
        // out early means too many fields, and a remainder at the end means too few.
        std::string_view rest = signature.substr(1, signature.size() - 2);
        for (const Value& field : structure->fields) {
            if (rest.empty()) return false;
            auto split = dbus::Signature::split_first(rest);
            if (!split || !field.matches_signature(split->first)) return false;
            rest = split->second;
        }
        return rest.empty();
    }
    if (auto* entry = get_if<DictEntry>()) {
        if (signature.front() != '{') return false;
        // For "{sv}" the inner text is "sv": the key must match "s" and the value all that is
        // left, "v".
        std::string_view inner = signature.substr(1, signature.size() - 2);
        auto split = dbus::Signature::split_first(inner);
        return split && entry->key->matches_signature(split->first) && entry->value->matches_signature(split->second);
    }
    return signature.size() == 1 && signature == this->signature();
}

} // namespace kuv::dbus
