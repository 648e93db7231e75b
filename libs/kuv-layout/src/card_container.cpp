/*
 * Builds the nodes of a card over a scrim and mounts the given content in the card. CardLayout on
 * the outer node reads its children by position, so the scrim has to be created before the card:
 * the first child fills the bounds and the second is centred within limits. The content is mounted
 * last, and the outer node is returned.
 */
#include <kuv/core/node_creation.hpp>
#include <kuv/layout/card_container.hpp>
#include <kuv/layout/wrapper_layouts.hpp>
#include <kuv/spec/container_props.hpp>

namespace kuv {

namespace {

constexpr std::string_view container_kind = "kuv.container";

LayoutTraits filling() {
    LayoutTraits traits;
    traits.fill_width = true;
    traits.fill_height = true;
    return traits;
}

} // namespace

NodeId mount_container(AnyPieceBox content, bool large, NodeId parent) {
    const NodeId outer = create_child_with_state(parent, container_kind, AnyValue::make<ContainerProps>(),
                                                 std::make_shared<CardLayout>(large), filling(), kuv::MeasureBoundary::Stops);
    ContainerProps scrim;
    scrim.fill = Color::literal(Rgba{0, 0, 0, 0.32});
    scrim.surface = 2;  // the scrim's own surface, which no named style covers
    create_child_with_state(outer, container_kind, AnyValue::make<ContainerProps>(scrim),
                            std::make_shared<FillingLayout>(), filling(), kuv::MeasureBoundary::Passes);
    ContainerProps card;
    card.corner_radius = 12.0;
    card.surface = surface_kind::window_background;
    card.clip = true;
    const NodeId card_node = create_child_with_state(outer, container_kind, AnyValue::make<ContainerProps>(card),
                                                     std::make_shared<FillingLayout>(), filling(), kuv::MeasureBoundary::Stops);
    // The box taken out of `content` is a temporary that lasts to the end of the statement, and so
    // outlives the mount call.
    std::move(*std::exchange(content, nullptr)).mount(card_node);
    return outer;
}

} // namespace kuv
