// The locales the system asks for, as framework locale tags.
//
//   kuv::system_locales();  // LANGUAGE=de:en LANG=fr_FR.UTF-8 gives de, en, fr-FR
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kuv {

// The tags from LANGUAGE (split at ":"), then LC_ALL, LC_MESSAGES and LANG,
// normalised, in order of first occurrence.
std::vector<std::string> system_locales();

// Drops the codeset and anything after it (from the first "."), writes "_"
// as "-", and appends the result unless it is empty, "C", "POSIX" or
// already listed.
void push_normalized_locale(std::vector<std::string>& tags, std::string_view locale);

} // namespace kuv
