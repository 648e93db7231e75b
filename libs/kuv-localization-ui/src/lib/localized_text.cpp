/*
 * Builds a text request through chained calls that move it along, and looks the text up only when
 * resolved.
 */
#include <kuv/localization-ui/localized_text.hpp>

#include <kuv/localization/localizer.hpp>

namespace kuv::localization {

LocalizedText LocalizedText::in_catalog(const PieceCatalog& catalog, std::string key) {
    Localizer::init();
    Localizer::register_catalog(catalog);
    LocalizedText text(std::move(key));
    // Only the address is kept, so the catalog must outlive the request.
    text.m_catalog = &catalog;
    return text;
}

LocalizedText LocalizedText::arg(std::string name, MessageArg::Value value) && {
    m_args.push_back({std::move(name), std::move(value)});
    return std::move(*this);
}

std::string LocalizedText::resolve() const {
    // Read before the branch, so both lookups subscribe an enclosing effect.
    std::string locale = locale_signal().get();
    if (m_catalog) return format_in_catalog(*m_catalog, locale, m_id, m_args);
    return format_with_args(locale, m_id, m_args);
}

} // namespace kuv::localization
