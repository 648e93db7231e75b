// The modifier flags a step holds while it acts, from its "modifiers" names.
// Names compare after ASCII lower-casing; unknown names are ignored.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kuv::script {

struct ModifierFlags {
    static constexpr std::uint8_t shift = 1;   // "shift"
    static constexpr std::uint8_t primary = 2; // "ctrl", "cmd", "meta", "primary"
    static constexpr std::uint8_t alt = 4;     // "alt", "option"
    static constexpr std::uint8_t control = 8; // "control", key steps only

    std::uint8_t bits = 0;

    bool has(std::uint8_t flag) const { return (bits & flag) != 0; }
    friend bool operator==(const ModifierFlags&, const ModifierFlags&) = default;
};

// The flags of pointer steps.
ModifierFlags modifier_flags(std::span<const std::string> names);
// The flags of the key step: those of pointer steps, and `control`.
ModifierFlags key_modifier_flags(std::span<const std::string> names);

} // namespace kuv::script
