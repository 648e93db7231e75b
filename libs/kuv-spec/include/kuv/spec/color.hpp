// Colours as pieces hold them, and the light and dark palettes they resolve
// against.
//
// A piece never holds a toolkit colour: it holds a `Color`, which is a literal
// `Rgba`, a light and dark pair, or one of sixteen semantic palette roles.
// Resolving it against a `ThemePalette` yields plain RGBA.
//
//   auto fill = kuv::Color::role(kuv::PaletteRole::Selection, 0.8);
//   kuv::Rgba rgba = fill.resolve();  // against the palette of this thread
//   kuv::Rgba text = kuv::contrasting_text_color(rgba);
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

namespace kuv {

// Channels nominally 0.0 to 1.0; nothing here clamps them, consumers clamp
// when they convert to bytes.
struct Rgba {
    double red = 0, green = 0, blue = 0, alpha = 1;

    // Channels given as 8-bit values, each divided by 255 exactly.
    static constexpr Rgba from_bytes(std::uint8_t red, std::uint8_t green, std::uint8_t blue, double alpha = 1.0) {
        return {red / 255.0, green / 255.0, blue / 255.0, alpha};
    }

    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// The code is the entry's index in a palette; the order is fixed.
enum class PaletteRole : std::uint8_t {
    Accent = 0,
    PrimaryText = 1,
    SecondaryText = 2,
    WindowBackground = 3,
    SecondaryBackground = 4,
    TertiaryText = 5,
    PlaceholderText = 6,
    AccentText = 7,
    Separator = 8,
    ControlFill = 9,
    GroupedBackground = 10,
    ElevatedBackground = 11,
    Selection = 12,
    Destructive = 13,
    Success = 14,
    Warning = 15,
};
inline constexpr std::size_t palette_role_count = 16;

// One appearance: a colour per role and whether the appearance is dark.
struct ThemePalette {
    std::array<Rgba, palette_role_count> colors{};
    bool dark = false;

    const Rgba& color(PaletteRole role) const { return colors[static_cast<std::size_t>(role)]; }

    // The built-in dark palette when `dark`, else the built-in light one.
    static ThemePalette for_appearance(bool dark);

    // The palette installed on this thread; without one, the built-in dark
    // palette when KUV_THEME is exactly "dark" and the light one otherwise.
    // The environment is read on every call that finds nothing installed.
    static ThemePalette current();

    // Makes `palette` the one in force on this thread, replacing any earlier
    // one. Other threads keep their own.
    static void install(const ThemePalette& palette);

    friend bool operator==(const ThemePalette&, const ThemePalette&) = default;
};

class Color final {
public:
    struct Literal {
        Rgba rgba;
        friend bool operator==(const Literal&, const Literal&) = default;
    };
    struct Adaptive {
        Rgba light;
        Rgba dark;
        friend bool operator==(const Adaptive&, const Adaptive&) = default;
    };
    struct Palette {
        PaletteRole role = PaletteRole::Accent;
        // Replaces the entry's alpha as given, without clamping.
        std::optional<double> alpha;
        friend bool operator==(const Palette&, const Palette&) = default;
    };
    using Form = std::variant<Literal, Adaptive, Palette>;

    Color(Form form) : m_form(form) {}

    static Color literal(Rgba rgba) { return Form{Literal{rgba}}; }
    static Color adaptive(Rgba light, Rgba dark) { return Form{Adaptive{light, dark}}; }
    static Color role(PaletteRole role, std::optional<double> alpha = std::nullopt) { return Form{Palette{role, alpha}}; }

    const Form& form() const { return m_form; }

    // Against `ThemePalette::current()`.
    Rgba resolve() const;
    Rgba resolve_with(const ThemePalette& palette) const;

    friend bool operator==(const Color&, const Color&) = default;

private:
    Form m_form;
};

// Opaque black or opaque white, whichever contrasts more with the background
// by WCAG relative luminance (a tie gives black). The background's alpha is
// ignored and its channels are clamped to 0.0..1.0 first.
Rgba contrasting_text_color(const Rgba& background);

} // namespace kuv
