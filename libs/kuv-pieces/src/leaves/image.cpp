/*
 * Mounts pictures and named symbols, both as the same kind of image node. The first source goes
 * into the props, and a reactive source gets an effect that starts from that shown source and
 * sends later ones. A symbol first turns its name and weight into an asset name, and its tint may
 * change too, while a plain image's tint is fixed at mount.
 */
#include <kuv/pieces/image.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/layout/wrapper_layouts.hpp>
#include <kuv/pieces/property_effect.hpp>

#include <fmt/format.h>

namespace kuv {

namespace {

// A new source may change the picture's natural size; a new tint cannot.
void send_image(NodeId node, ImageUpdate update) {
    const Relayout relayout = std::holds_alternative<image_update::Source>(update) ? Relayout::Yes : Relayout::No;
    tree::send(node, std::move(update), relayout);
}

// `shown` must be the source the props were made with, as the effect starts from it.
void follow_source(NodeId node, Reactive<ImageSource> source, ImageSource shown) {
    property_effect<ImageSource>([source = std::move(source)] { return source.get(); }, std::move(shown),
                                 [node](const ImageSource& changed) { send_image(node, image_update::Source{changed}); });
}

} // namespace

std::string symbol_asset_name(std::string_view name, SymbolWeight weight) {
    // For the name "star", weight 0 gives "star__light", weight 1 plain "star", and any other
    // weight "star__bold".
    switch (static_cast<std::uint8_t>(weight)) {
    case 0: return fmt::format("{}__light", name);
    case 1: return std::string(name);
    default: return fmt::format("{}__bold", name);
    }
}

NodeId ImageSettings::mount(NodeId parent) && {
    ImageSource shown = source.get_untracked();
    const auto props = AnyValue::make<ImageProps>(aspect_ratio, shown, tint, hint, is_template, content_mode);
    // Only an image with an aspect ratio gets a layout object of its own, built from that ratio.
    const NodeId node = aspect_ratio ? create_child_with_state(parent, "kuv.image", props,
                                                               std::make_shared<AspectRatioLayout>(*aspect_ratio))
                                     : create_child(parent, "kuv.image", props);
    // Both moves come last, after the props have been made from `shown`.
    if (source.is_reactive()) follow_source(node, std::move(source), std::move(shown));
    return node;
}

NodeId SymbolSettings::mount(NodeId parent) && {
    std::string asset = symbol_asset_name(name.get_untracked(), weight);
    const std::optional<Color> shown_tint = tint.get_untracked();
    const NodeId node = create_child(
        parent, "kuv.image",
        AnyValue::make<ImageProps>(std::nullopt, asset, shown_tint, hint, is_template, ContentMode::Fit));
    if (name.is_reactive()) {
        // The name is read tracked inside the function, so a new name gives a new asset name; the
        // weight stays the one given at mount.
        follow_source(node, [name = std::move(name), weight = weight] {
            return ImageSource(symbol_asset_name(name.get(), weight));
        }, std::move(asset));
    }
    if (tint.is_reactive()) {
        // `shown_tint` may be empty, and a change to or from no tint is sent like any other.
        property_effect<std::optional<Color>>([tint = std::move(tint)] { return tint.get(); }, shown_tint,
                                              [node](const std::optional<Color>& changed) {
                                                  send_image(node, image_update::Tint{changed});
                                              });
    }
    return node;
}

} // namespace kuv
