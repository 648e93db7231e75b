// The element identifiers that kuv-piece-settings declares.
#include <kuv/element-ids/element_id.hpp>

#include <array>

namespace {

constexpr kuv::DeclarationsOf declare{"kuv-piece-settings", "0.7.15"};
constexpr auto keyed = kuv::ElementKind::Keyed;

// "pref_value" and "prefs_group" are repeated with equal kinds and fold into one entry each;
// change both records of a pair together. "pref" and "pref_value" stay separate, because an
// identifier is matched by its whole text before the key: "pref_value:x" belongs to "pref_value",
// not to "pref".
constexpr std::array declarations{
    declare("pref_value", keyed),
    declare("pref_value", keyed),
    declare("about_name"),
    declare("about_tagline"),
    declare("about_privacy"),
    declare("about_copyright"),
    declare("about_page"),
    declare("about_version"),
    declare("settings_about"),
    declare("language_picker"),
    declare("theme_picker"),
    declare("pref_decrement", keyed),
    declare("pref_increment", keyed),
    declare("settings_done"),
    declare("settings_stack"),
    declare("settings_root"),
    declare("prefs_group", keyed),
    declare("prefs_group", keyed),
    declare("prefs_nav"),
    declare("about_link", keyed),
    declare("about_done"),
    declare("pref", keyed),
};

const kuv::ElementDeclarations::Registrar registrar{"kuv-piece-settings", declarations};

} // namespace
