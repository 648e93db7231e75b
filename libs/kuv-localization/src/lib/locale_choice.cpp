/*
 * Turns requested language tags into the locale to show and hands out the signal that holds it.
 * Tags are brought to their "-" form before they are compared or stored, and the shortening
 * helpers cut a tag down to keys a bundle may be stored under.
 */
#include <kuv/localization/localizer.hpp>
#include <kuv/localization/pseudo.hpp>

#include "localizer_private.hpp"

#include <algorithm>

namespace kuv::localization {

std::string normalize_tag(std::string_view tag) {
    std::string normalized(tag);
    std::replace(normalized.begin(), normalized.end(), '_', '-');
    return normalized;
}

std::string_view strip_unicode_extension(std::string_view tag) { return tag.substr(0, tag.find("-u-")); }

std::string_view language_subtag(std::string_view tag) { return tag.substr(0, tag.find('-')); }

std::optional<std::string> first_supported_locale(std::span<const std::string> candidates, const BundleMap& app,
                                                  const BundleMap& framework) {
    // Once the app has bundles they alone decide; framework bundles count only while the app has
    // none.
    const BundleMap& deciding = app.empty() ? framework : app;
    for (const auto& candidate : candidates) {
        std::string tag = normalize_tag(candidate);
        // For de-AT-u-nu-latn the keys are the full tag, de-AT and de. The full tag is returned
        // whichever key matched, so the extension is kept.
        bool supported = !deciding.empty() && (deciding.contains(tag) ||
                                               deciding.contains(std::string(strip_unicode_extension(tag))) ||
                                               deciding.contains(std::string(language_subtag(tag))));
        if (supported || is_pseudo_locale(tag)) return tag;
    }
    return std::nullopt;
}

void set_locale(std::string_view tag) { locale_signal().set(normalize_tag(tag)); }

// The read guard ends on return, so callers read or set the signal without holding the localizer.
Signal<std::string> locale_signal() {
    Localizer::init();
    detail::ReadGuard localizer;
    return localizer->locale;
}

} // namespace kuv::localization
