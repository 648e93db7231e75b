// A Fluent bundle: the messages and terms of one language, the functions
// callable from them and the formatting of patterns with arguments.
//
//   kuv::fluent::Bundle bundle("en");
//   bundle.add_resource(kuv::fluent::parse("hello = Hello, { $name }!").first);
//   std::vector<std::string> errors;
//   kuv::fluent::Args args{{"name", std::string("Ada")}};
//   bundle.format_pattern(*bundle.message("hello")->value, &args, errors);
//
// Isolation marks (U+2068, U+2069) surround every placeable that shares its
// pattern with other elements, except references to messages and terms and
// string literals, so that inserted right-to-left text cannot reorder the
// sentence around it.
//
// Where the reference implementations differ, the resolver sides with
// fluent-rs: a missing attribute shows as "{msg.attr}", and plural categories
// take the minimum fraction digits into account ("1.0" is "other" in English).
// At most 100 placeables are expanded per message, a guard against references
// that grow exponentially.
#pragma once

#include <kuv/localization/fluent/ast.hpp>
#include <kuv/localization/fluent/value.hpp>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kuv::fluent {

using Function = std::function<Value(std::span<const Value> positional, const Args& named)>;

// Asked first whenever a value is written into a message; none lets the
// bundle write the value in its own way.
using ValueFormatter = std::function<std::optional<std::string>(const Value&, FormatterCache&)>;

class Bundle final {
public:
    // `language_id` decides the plural rules; "en" is used when it does not read.
    explicit Bundle(std::string language_id);
    Bundle(Bundle&&) noexcept;
    Bundle& operator=(Bundle&&) noexcept;
    ~Bundle();

    // Adds the entries; an id already present keeps its first definition and
    // is returned in the list of conflicts.
    std::vector<std::string> add_resource(Resource resource);
    // False when the name is already taken.
    bool add_function(std::string name, Function function);
    void set_value_formatter(ValueFormatter formatter);
    void set_use_isolating(bool on);

    [[nodiscard]] const std::string& language_id() const;
    [[nodiscard]] const Message* message(std::string_view id) const;
    [[nodiscard]] bool has_message(std::string_view id) const { return message(id) != nullptr; }

    // Formats a pattern that belongs to this bundle. Failed parts show as
    // Fluent's placeholders ("{$name}", "{msg}", "{-term}", "{FUNC()}") and
    // are described in `errors`.
    std::string format_pattern(const Pattern& pattern, const Args* args, std::vector<std::string>& errors) const;

    // The CLDR plural category of a number in this bundle's language.
    [[nodiscard]] std::string plural_category(const Number& number) const;

    // The bundle's formatter cache; value formatters and custom values use it.
    FormatterCache& formatter_cache() const;

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace kuv::fluent
