/*
 * Finds a message for a locale and formats it with the caller's arguments. An id with "::" goes to
 * a registered piece catalog, other ids go through the app bundles and then the framework bundles,
 * with a fallback language in both. A pseudo locale is looked up under its base tag and the
 * finished text altered afterwards. A read guard is held while formatting, because the patterns
 * live inside the bundles.
 */
#include <kuv/localization/localizer.hpp>
#include <kuv/localization/lookup.hpp>
#include <kuv/localization/number_format.hpp>
#include <kuv/localization/pseudo.hpp>

#include "localizer_private.hpp"

#include <fmt/format.h>

namespace kuv::localization {
namespace {

// Chinese script and region tags that name the two written standards.
std::optional<std::string_view> chinese_alias(std::string_view tag) {
    if (tag == "zh-SG" || tag == "zh-Hans" || tag == "zh-Hans-CN") return "zh-CN";
    if (tag == "zh-Hant" || tag == "zh-Hant-TW") return "zh-TW";
    return std::nullopt;
}

// Picks a single bundle, going from the most exact key to the broadest. The Chinese alias comes
// last: zh-Hant reaches a zh-TW bundle only if there is neither a zh-Hant nor a zh bundle. The
// result points into the map and is valid only while that map is unchanged.
const fluent::Bundle* find_bundle(const BundleMap& bundles, std::string_view tag) {
    auto stripped = strip_unicode_extension(tag);
    std::optional<std::string_view> alias = chinese_alias(stripped);
    for (auto candidate : {std::optional(tag), std::optional(stripped), std::optional(language_subtag(tag)), alias}) {
        if (!candidate) continue;
        auto found = bundles.find(std::string(*candidate));
        if (found != bundles.end()) return &found->second;
    }
    return nullptr;
}

// Signals are read here, so the text shows their value at the time of formatting. If two arguments
// share a name, the later one wins.
fluent::Args fluent_args(std::span<const MessageArg> args) {
    fluent::Args out;
    for (const auto& arg : args) {
        out[arg.name] = std::visit(
            [](const auto& value) -> fluent::Value {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, std::string>) return value;
                else if constexpr (std::is_same_v<T, double>) return fluent::Number{value, {}};
                else if constexpr (std::is_same_v<T, Signal<std::string>>) return value.get();
                else return fluent::Number{static_cast<double>(value.get()), {}};
            },
            arg.value);
    }
    return out;
}

// The lookup tag and whether the found text is to be pseudo-localised.
std::pair<std::string_view, bool> lookup_tag(std::string_view locale) {
    // Drops the three characters of "-XA": de-XA is looked up as de and the result is marked for
    // pseudo-localisation.
    if (is_pseudo_locale(locale)) return {locale.substr(0, locale.size() - 3), true};
    return {locale, false};
}

std::string finish(std::string text, bool pseudo) {
    if (!pseudo) return text;
    return pseudo_localize(text) + std::string(pseudo_suffix);
}

std::string format_catalog_message(const detail::PieceCatalogBundles& entry, std::string_view locale,
                                   std::string_view key, std::span<const MessageArg> args) {
    auto fluent = fluent_args(args);
    auto [tag, pseudo] = lookup_tag(locale);
    auto text = find_message(entry.bundles, tag, key, fluent);
    // A key absent from the wanted language is tried in the catalog's default language. Text found
    // that way is still pseudo-localised when the locale asks for it; the bracketed placeholder is
    // not.
    if (!text) text = find_message(entry.bundles, entry.catalog->default_locale, key, fluent);
    if (!text) return fmt::format("\u27E8{}::{}\u27E9", entry.catalog->name, key);
    return finish(std::move(*text), pseudo);
}

} // namespace

// None means that no pattern was found, and callers then move on to their next language. Only one
// bundle is consulted per call: if a de-AT bundle exists but lacks the id, de is not tried here.
std::optional<std::string> find_message(const BundleMap& bundles, std::string_view tag, std::string_view id,
                                        const fluent::Args& args) {
    if (bundles.empty()) return std::nullopt;
    const fluent::Bundle* bundle = find_bundle(bundles, tag);
    if (!bundle) return std::nullopt;
    // The first dot splits message from attribute: dialog.title is the attribute title of the
    // message dialog. Without a dot the message's own value is needed, so a message with
    // attributes only counts as not found.
    auto dot = id.find('.');
    const fluent::Message* message = bundle->message(id.substr(0, dot));
    if (!message) return std::nullopt;
    const fluent::Pattern* pattern = nullptr;
    if (dot == std::string_view::npos) {
        if (message->value) pattern = &*message->value;
    } else {
        for (const auto& attribute : message->attributes)
            if (attribute.id == id.substr(dot + 1)) pattern = &attribute.value;
    }
    if (!pattern) return std::nullopt;
    // Errors inside a pattern do not make the lookup fail; the text is returned with whatever the
    // bundle put in place of the failed parts.
    std::vector<std::string> dropped_errors;
    return bundle->format_pattern(*pattern, &args, dropped_errors);
}

// Needs Localizer::init to have run on this thread, since the guard panics otherwise;
// format_with_args and localize see to that.
std::string format_message(std::string_view id, std::string_view locale, std::span<const MessageArg> args) {
    detail::ReadGuard localizer;
    // Split at the last "::", so a catalog name may itself contain the separator: a::b::key means
    // key in the catalog a::b. Only catalogs already registered on this thread are searched, by
    // name.
    if (auto separator = id.rfind("::"); separator != std::string_view::npos) {
        auto name = id.substr(0, separator);
        for (const auto& [identity, entry] : localizer->piece_catalogs)
            if (identity->name == name) return format_catalog_message(entry, locale, id.substr(separator + 2), args);
        return fmt::format("\u27E8{}\u27E9", id);
    }
    auto fluent = fluent_args(args);
    auto [tag, pseudo] = lookup_tag(locale);
    auto text = find_message(localizer->app_bundles, tag, id, fluent);
    // The app's fallback language comes before the framework's text in the wanted language, so an
    // id the app defines there hides the framework's message.
    if (!text) text = find_message(localizer->app_bundles, localizer->fallback_tag, id, fluent);
    if (!text) text = find_message(localizer->framework_bundles, tag, id, fluent);
    if (!text) text = find_message(localizer->framework_bundles, "en", id, fluent);
    if (!text) return fmt::format("\u27E8{}\u27E9", id);
    return finish(std::move(*text), pseudo);
}

std::string format_with_args(std::string_view locale, std::string_view id, std::span<const MessageArg> args) {
    Localizer::init();
    return format_message(id, locale, args);
}

std::string format_in_catalog(const PieceCatalog& catalog, std::string_view locale, std::string_view key,
                              std::span<const MessageArg> args) {
    Localizer::init();
    // Has to come before the read guard, because a first registration takes a write guard.
    // Afterwards the find below cannot miss, as entries are never removed.
    Localizer::register_catalog(catalog);
    detail::ReadGuard localizer;
    auto found = localizer->piece_catalogs.find(&catalog);
    return format_catalog_message(found->second, locale, key, args);
}

std::string localize(std::string_view id) {
    std::string locale = locale_signal().get();
    return format_message(id, locale, {});
}

std::string format_number(std::uint32_t fraction_digits, double value) {
    std::string locale = locale_signal().get();
    return format_number_for_locale(locale, fraction_digits, value);
}

} // namespace kuv::localization
