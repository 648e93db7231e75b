// Message lookup: a message id and named arguments become the text shown in
// a locale. Resolution never fails: a message no catalog has shows as
// "⟨id⟩" (or "⟨catalog::key⟩"), and a failed part of a found message shows
// Fluent's placeholder.
//
// Order of lookup for an id: the application's catalogs in the locale, then
// in the application's default locale, then the framework catalog in the
// locale, then in English. An id "name::key" is looked up only in the piece
// catalog of that name (in the locale, then its default locale). Under a
// pseudo-locale tag ("en-XA") the base tag is looked up and the text found is
// pseudo-localised.
#pragma once

#include <kuv/localization/catalog.hpp>

#include <kuv/reactive/signal.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace kuv::localization {

// A named argument; signals are read (with a dependency) when the message is
// resolved, so a text resolved in an effect follows them.
struct MessageArg {
    using Value = std::variant<std::string, double, Signal<std::string>, Signal<std::int64_t>, Signal<double>>;
    std::string name;
    Value value;
};

// Formats the message (or "message.attribute") of the bundle that `tag`
// finds in the map: the tag, the tag without Unicode extension, its
// language, then the Chinese script and region aliases.
std::optional<std::string> find_message(const BundleMap& bundles, std::string_view tag, std::string_view id,
                                        const fluent::Args& args);

std::string format_message(std::string_view id, std::string_view locale, std::span<const MessageArg> args);
std::string format_with_args(std::string_view locale, std::string_view id, std::span<const MessageArg> args);
// Registers the catalog first, so its lookup always finds it.
std::string format_in_catalog(const PieceCatalog& catalog, std::string_view locale, std::string_view key,
                              std::span<const MessageArg> args);

// The message without arguments in the active locale (reading the locale signal).
std::string localize(std::string_view id);
// A number with min(fraction_digits, 20) fraction digits in the active locale.
std::string format_number(std::uint32_t fraction_digits, double value);

} // namespace kuv::localization
