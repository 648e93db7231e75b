// Pictures: `Image` shows the picture an image source names (a resource, an
// image or SVG asset, a built-in symbol); `SymbolImage` shows a named picture in
// one of three weights. Both make one "kuv.image" node. A computed source,
// name or tint is followed by an effect that sends an `ImageUpdate` only
// when it changed; a new source marks the node for layout (the picture's
// natural size may change), a new tint does not.
//
//   mount_piece(Image(ImageSource("inbox-hero")).aspect_ratio(1.5), parent);
//   mount_piece(SymbolImage([=] { return starred.get() ? "star-filled" : "star"; }).weight(SymbolWeight::Bold), row);
#pragma once

#include <kuv/core/node_id.hpp>
#include <kuv/core/piece.hpp>
#include <kuv/pieces/settable_piece.hpp>
#include <kuv/pieces/sources.hpp>
#include <kuv/pieces/text.hpp>
#include <kuv/spec/color.hpp>
#include <kuv/spec/image_props.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace kuv {


struct ImageSettings {
    Reactive<ImageSource> source;
    std::optional<double> aspect_ratio{};  // the node then keeps that ratio in layout
    std::optional<Color> tint{};
    std::uint8_t hint = 0;
    bool is_template = false;
    ContentMode content_mode = ContentMode::Fit;
    NodeId mount(NodeId parent) &&;
};

class Image : public SettablePiece<Image, ImageSettings> {
public:
    explicit Image(Reactive<ImageSource> source) : SettablePiece(ImageSettings{.source = std::move(source)}) {}

    Image aspect_ratio(double ratio) && { return set(props.aspect_ratio, ratio); }
    Image tint(Color color) && { return set(props.tint, std::move(color)); }
    Image hint(std::uint8_t value) && { return set(props.hint, value); }
    Image as_template() && { return set(props.is_template, true); }
    Image content_mode(ContentMode mode) && { return set(props.content_mode, mode); }
};

// Any byte other than 0 and 1 counts as bold.
enum class SymbolWeight : std::uint8_t { Light = 0, Regular = 1, Bold = 2 };

// The asset a symbol image of that weight shows: "{name}__light", the name, or
// "{name}__bold".
std::string symbol_asset_name(std::string_view name, SymbolWeight weight);

struct SymbolSettings {
    Text name;
    // None: the picture's own colours (or the foreground for a template).
    Reactive<std::optional<Color>> tint = std::optional<Color>();
    std::uint8_t hint = 0;
    bool is_template = false;
    SymbolWeight weight = SymbolWeight::Regular;
    NodeId mount(NodeId parent) &&;
};

class SymbolImage : public SettablePiece<SymbolImage, SymbolSettings> {
public:
    explicit SymbolImage(Text name) : SettablePiece(SymbolSettings{.name = std::move(name)}) {}

    SymbolImage tint(Color color) && { return set(props.tint, std::optional<Color>(std::move(color))); }
    SymbolImage tint(Reactive<std::optional<Color>> color) && { return set(props.tint, std::move(color)); }
    SymbolImage hint(std::uint8_t value) && { return set(props.hint, value); }
    SymbolImage as_template() && { return set(props.is_template, true); }
    SymbolImage weight(SymbolWeight value) && { return set(props.weight, value); }
};

} // namespace kuv
