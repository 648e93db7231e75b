// The pseudo-locale: under a tag ending in "-XA" every catalog text shows its
// vowels accented and a suffix in another script, so untranslated or
// truncated texts stand out. And the removal of the isolation marks that
// formatting puts around inserted values, for comparing shown texts.
#pragma once

#include <string>
#include <string_view>

namespace kuv::localization {

// " ・ロング": a space, then KATAKANA MIDDLE DOT, RO, N, GU.
inline constexpr std::string_view pseudo_suffix = " \u30FB\u30ED\u30F3\u30B0";

// True for a tag longer than two characters ending in "-XA" (exact case).
bool is_pseudo_locale(std::string_view tag);

// AEIOUY and aeiouy become their acute-accented forms; every other character
// stays. The result has as many characters as the input.
std::string pseudo_localize(std::string_view text);

// The text without U+2068 FIRST STRONG ISOLATE and U+2069 POP DIRECTIONAL ISOLATE.
std::string strip_isolation_marks(std::string_view text);

} // namespace kuv::localization
