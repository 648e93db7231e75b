// Reading locale tags for ICU. ICU accepts almost anything (the empty text is
// its root locale), so the checks here decide what counts as a locale.
//
// A tag that fails the checks here counts as unreadable and falls back
// (English plural rules for a bundle, the plain fixed-point form for numbers);
// bundle locales are checked as Unicode language identifiers first.
#pragma once

#include <unicode/locid.h>

#include <optional>
#include <string>
#include <string_view>

namespace kuv::localization {

// A BCP 47 / Unicode locale identifier ("_" accepted as separator), read
// whole; none for the empty text and anything that does not parse fully.
std::optional<icu::Locale> read_locale(std::string_view tag);

// A Unicode language identifier: language, optional script, region and
// variants, no extensions; returned with "-" separators.
std::optional<std::string> parse_language_id(std::string_view tag);

} // namespace kuv::localization
