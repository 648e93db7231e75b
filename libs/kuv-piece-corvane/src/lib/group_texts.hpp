// What the Corvane group's rows show and open: the piece's messages, which
// follow the active locale, and the organisation's two web sites over HTTPS.
#pragma once

#include <kuv/piece-corvane/module.hpp>

#include <kuv/localization-ui/localized_text.hpp>
#include <kuv/pieces/text.hpp>

#include <string>
#include <string_view>

namespace kuv::corvane {

inline Text corvane_text(std::string key) {
    return localized(localization::LocalizedText::in_catalog(corvane_catalog(), std::move(key)));
}

inline std::string organisation_site(std::string_view path) { return "https://corvane.org" + std::string(path); }
inline std::string apps_site(std::string_view path) { return "https://apps.corvane.org" + std::string(path); }

}  // namespace kuv::corvane
