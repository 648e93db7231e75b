/*
 * Folds a list of modifier names into one set of flag bits. Both public functions share flags_of
 * and differ only in whether the name "control" counts.
 */
#include <kuv/script-protocol/modifiers.hpp>

#include <array>
#include <string_view>

namespace kuv::script {

namespace {

struct Name {
    std::string_view name;
    std::uint8_t flag;
};

constexpr std::array<Name, 7> pointer_names{{
    {"shift", ModifierFlags::shift}, {"ctrl", ModifierFlags::primary}, {"cmd", ModifierFlags::primary},
    {"meta", ModifierFlags::primary}, {"primary", ModifierFlags::primary}, {"alt", ModifierFlags::alt},
    {"option", ModifierFlags::alt},
}};

// Letter case is ignored for ASCII, and bits are combined with OR, so order and repeats do not
// matter. An unknown name adds no bit and raises no error.
ModifierFlags flags_of(std::span<const std::string> names, bool with_control) {
    ModifierFlags flags;
    for (const auto& name : names) {
        std::string lower = name;
        for (char& c : lower) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        // The table has no "control" entry, so without with_control the name is ignored. "ctrl" is
        // a different name and sets primary in both modes.
        if (lower == "control" && with_control) flags.bits |= ModifierFlags::control;
        for (const auto& entry : pointer_names) {
            if (entry.name == lower) flags.bits |= entry.flag;
        }
    }
    return flags;
}

} // namespace

ModifierFlags modifier_flags(std::span<const std::string> names) { return flags_of(names, false); }

ModifierFlags key_modifier_flags(std::span<const std::string> names) { return flags_of(names, true); }

} // namespace kuv::script
