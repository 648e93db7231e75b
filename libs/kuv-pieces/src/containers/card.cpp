/*
 * Mounts content on a card surface, and sections that place an optional title above and an
 * optional footer below such a card. A card is one container node holding a padded column, so the
 * inset lies inside the surface and its clip. A section builds its card through the same path, and
 * mounting uses up the settings.
 */
#include <kuv/pieces/card.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/layout/wrapper_layouts.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/spec/container_props.hpp>

namespace kuv {

namespace {

Label section_text(Text text) { return label(std::move(text)).font(TextFont::named(8)).wrap(); }

} // namespace

NodeId CardSettings::mount(NodeId parent) && {
    ContainerProps props;
    props.corner_radius = card_corner_radius;
    props.surface = surface_kind::card;
    props.clip = true;
    LayoutTraits traits;
    traits.fill_width = true;
    const NodeId node = create_child_with_state(parent, "kuv.container", AnyValue::make<ContainerProps>(props),
                                                std::make_shared<CardContentLayout>(), traits);
    mount_piece(column(std::move(content), card_spacing) | padding(card_inset), node);
    return node;
}

NodeId SectionSettings::mount(NodeId parent) && {
    // Without title and footer the card's own node stands for the section; with both, the column
    // holds three members in order: title, card, footer.
    if (!title && !footer) return card(std::move(content)).mount(parent);
    PieceGroup members;
    // The title heads the section for assistive technology as it does on screen.
    if (title) members.push_back(as_any(section_text(std::move(*title)) | accessibility_heading()));
    members.push_back(as_any(card(std::move(content))));
    if (footer) {
        members.push_back(
            as_any(section_text(std::move(*footer)).dim() | padding(Insets{0, section_footer_indent, 0, section_footer_indent})));
    }
    return column(std::move(members), section_spacing).mount(parent);
}

} // namespace kuv
