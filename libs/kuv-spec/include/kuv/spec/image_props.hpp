// What an image node ("kuv.image") is created and updated with: the render
// contract between the Image piece and the renderers that draw it.
#pragma once

#include <kuv/spec/color.hpp>
#include <kuv/spec/shared_bytes.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace kuv {

// The picture of an image node: a name (owned, shared — immutable, cloned
// by reference, may cross threads — or a string literal), or encoded image
// bytes in any format GDK reads from memory. Two sources are equal when they
// are of one form and, for owned names, hold the same bytes; shared names,
// literals and encoded bytes are equal only when they are the same object
// (the same bytes in memory): a new copy with equal contents counts as a
// change.
class ImageSource {
public:
    ImageSource() = default;
    ImageSource(std::string text) : m_form(std::move(text)) {}  // NOLINT: an owned name is the common case
    ImageSource(std::shared_ptr<const std::string> text) : m_form(std::move(text)) {}  // NOLINT
    template <std::size_t N>
    ImageSource(const char (&literal)[N]) : m_form(std::string_view(literal, N - 1)) {}  // NOLINT
    explicit ImageSource(SharedBytes encoded) : m_form(std::move(encoded)) {}

    // The name; empty for encoded bytes.
    std::string_view text() const;
    // The encoded bytes; null for a name.
    const SharedBytes* encoded() const { return std::get_if<SharedBytes>(&m_form); }

    friend bool operator==(const ImageSource& a, const ImageSource& b);

private:
    std::variant<std::string, std::shared_ptr<const std::string>, std::string_view, SharedBytes> m_form;
};

// How the picture fills its node.
enum class ContentMode : std::uint8_t {
    Fit = 0,      // inside the node, proportions kept (letterboxed)
    Fill = 1,     // covering the node, proportions kept (cropped)
    Stretch = 2,  // the node's size in both directions
};

// What a "kuv.image" node is created with. Without a tint a template
// picture takes the appearance's foreground colour; a plain one keeps its
// own colours. The hint is passed through unread.
struct ImageProps {
    std::optional<double> aspect_ratio{};  // width over height
    ImageSource source{};
    std::optional<Color> tint{};
    std::uint8_t hint = 0;
    bool is_template = false;
    ContentMode content_mode = ContentMode::Fit;
    friend bool operator==(const ImageProps&, const ImageProps&) = default;
};

namespace image_update {
struct Source {
    ImageSource source;
    friend bool operator==(const Source&, const Source&) = default;
};
// None takes the tint away.
struct Tint {
    std::optional<Color> tint;
    friend bool operator==(const Tint&, const Tint&) = default;
};
} // namespace image_update
using ImageUpdate = std::variant<image_update::Source, image_update::Tint>;

} // namespace kuv
