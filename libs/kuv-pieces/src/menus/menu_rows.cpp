/*
 * Draws a menu model as a popover: a transparent layer over the whole area that closes the menu
 * when tapped, and a card of rows above it. render_menu flattens the model into rows, with
 * submenus written out in place, and returns both pieces with the anchor. MenuPopover::mount then
 * adds the layer first and the card second, the order by which PopoverLayout tells them apart. The
 * layer and the enabled rows share the popup signal.
 */
#include <kuv/pieces/menu_rows.hpp>

#include <kuv/ambient/appearance.hpp>
#include <kuv/core/layout_delegate.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/layout/layout.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/spacing.hpp>

#include "menu_surface.hpp"

#include <algorithm>
#include <cmath>

namespace kuv {

namespace {

constexpr double menu_indent_step = 12;
constexpr double disabled_row_opacity = 0.45;
constexpr double submenu_title_opacity = 0.55;
constexpr Rgba transparent{0, 0, 0, 0};

struct MenuDividerProps {
    NodeId mount(NodeId parent) && { return create_child(parent, "kuv.divider", AnyValue::make<DividerAxis>(DividerAxis::Horizontal)); }
};

// Check marks take the room of two en spaces, so titles line up.
std::string row_text(const MenuItem& item) {
    // Only rows with a check state are prefixed, so an unchecked row gets two blanks and a plain
    // one starts at its title.
    if (!item.check_state) return item.title;
    return (*item.check_state ? "\u2713\u2002" : "\u2002\u2002") + item.title;
}

Piece<LabelSettings> row_label(std::string text, double indent) {
    return label(std::move(text)) | padding(Insets{5, indent, 5, indent}) | width(menu_row_width);
}

AnyPieceBox item_row(const MenuItem& item, std::uint64_t number, const PopupSignal& popup, double indent) {
    // An item with an identifier of its own still uses up a number, so the generated identifiers
    // follow the item's position in the menu.
    std::string identifier = item.id ? *item.id : keyed_element_id("kuv_menu_item", number);
    Piece<LabelSettings> row = row_label(row_text(item), indent);
    // An enabled row without an action is drawn dimmed as well, and neither kind gets a tap
    // handler.
    if (item.enabled && item.action != 0) {
        ContainerProps clear;
        clear.fill = Color::literal(transparent);
        row = std::move(row) | menu_surface(clear) | menu_action_on_tap(popup, item.action) | id_string(std::move(identifier));
    } else {
        row = std::move(row) | opacity(disabled_row_opacity) | id_string(std::move(identifier));
    }
    return erase(std::move(row));
}

// The card keeps to the node; a node of 1 or less across is not laid out
// yet, and the anchor is taken as it is.
double keep_inside(double anchor, double room, double extent) {
    if (!(room > 1)) return anchor;
    // With room 300, extent 220 and anchor 250 the result is 80, so the card ends at the edge.
    // With room 200 the difference is -20 and the result 0: a card too large for the node starts
    // at its edge and runs over the far side.
    const double inside = std::min(anchor, room - extent);
    return std::isnan(inside) ? anchor : std::max(inside, 0.0);
}

class PopoverLayout final : public LayoutDelegate {
public:
    PopoverLayout(double x, double y) : m_x(x), m_y(y) {}

    Size measure(Subview&, Children, Proposal proposal) const override {
        // Takes all the space proposed, whatever the children need; a side with no proposal
        // becomes 0.
        return {proposal.width.value_or(0), proposal.height.value_or(0)};
    }

    void place(Subview& subviews, Children children, Rect bounds) const override {
        if (children.empty()) return;
        subviews.measure(children[0], {bounds.width, bounds.height});
        subviews.place(children[0], {0, 0, bounds.width, bounds.height});
        if (children.size() < 2) return;
        // The card has a fixed width and as much height as its rows ask for.
        const Size card = subviews.measure(children[1], {menu_row_width, std::nullopt});
        // Both sides must exceed 1 before either axis is clamped, so a node of 400 by 0 leaves
        // both anchors alone.
        const bool laid_out = bounds.width > 1 && bounds.height > 1;
        const double x = laid_out ? keep_inside(m_x, bounds.width, card.width) : m_x;
        const double y = laid_out ? keep_inside(m_y, bounds.height, card.height) : m_y;
        subviews.place(children[1], {x, y, card.width, card.height});
    }

private:
    double m_x, m_y;
};

struct MenuCardProps {
    std::vector<AnyPieceBox> rows;
    NodeId mount(NodeId parent) && {
        const NodeId node = create_child_with_state(parent, "kuv.container", AnyValue::make<ContainerProps>(),
                                                    std::make_shared<StackLayout>(0, StackAlignment::Centre, false));
        // Mounting consumes the piece, so its slot is emptied first; the temporary pointer keeps
        // the piece alive until mount returns.
        for (AnyPieceBox& row : rows) std::move(*std::exchange(row, nullptr)).mount(node);
        return node;
    }
};

ContainerProps card_surface() {
    ContainerProps card;
    card.corner_radius = 8;
    card.clip = true;
    card.fill = Color::literal(dark_appearance() ? Rgba{0.22, 0.22, 0.24, 1} : Rgba{0.97, 0.97, 0.97, 1});
    return card;
}

} // namespace

// The counter runs on through submenus, which keeps generated identifiers distinct: an item, a
// submenu of two items and another item get 0, 1, 2 and 3. Submenu titles and dividers take no
// number.
void render_menu_rows(const MenuModel& entries, std::uint64_t& counter, const PopupSignal& popup,
                      std::vector<AnyPieceBox>& rows, double indent) {
    // Called with 0, the top level is inset by 12. A submenu's title stays at that inset and its
    // entries move to 24.
    const double inset = indent + menu_indent_step;
    for (const MenuEntry& entry : entries) {
        if (const MenuItem* item = entry.item()) {
            rows.push_back(item_row(*item, counter++, popup, inset));
        } else if (const Submenu* submenu = entry.submenu()) {
            rows.push_back(erase(row_label(submenu->title, inset) | opacity(submenu_title_opacity)));
            render_menu_rows(submenu->entries, counter, popup, rows, inset);
        } else {
            rows.push_back(erase(Piece<MenuDividerProps>({}) | padding(Insets{4, 0, 4, 0})));
        }
    }
}

MenuPopover render_menu(const MenuModel& entries, const PopupSignal& popup, double x, double y) {
    std::vector<AnyPieceBox> rows;
    std::uint64_t counter = 0;
    render_menu_rows(entries, counter, popup, rows, 0);
    // The surface is passed as a function, so the card's fill can follow the appearance while the
    // menu is open.
    auto card = Piece<MenuCardProps>({std::move(rows)}) | padding(Insets{5, 0, 5, 0}) |
                menu_surface(Reactive<ContainerProps>([] { return card_surface(); }));
    ContainerProps clear;
    clear.fill = Color::literal(transparent);
    auto layer = Piece<EmptyPieceProps>({}) | menu_surface(clear) | dismiss_on_tap(popup);
    return {erase(std::move(layer)), erase(std::move(card)), x, y};
}

NodeId MenuPopover::mount(NodeId parent) && {
    LayoutTraits traits;
    traits.fill_width = true;
    traits.fill_height = true;
    const NodeId node = create_layout_child(parent, std::make_shared<PopoverLayout>(x, y), traits);
    std::move(*closing_layer).mount(node);
    std::move(*card).mount(node);
    return node;
}

} // namespace kuv
