/*
 * Gives a piece a context menu whose entries are built anew for each request. Requests arrive in
 * two ways, through the menu function set on the node and through a request event that opens a
 * popup cover, and both build through one shared MenuBuild. Each build registers its action
 * handlers under an owner of its own, which ends at the next build or when the mount is cleaned
 * up. The popup path stores the entries first and then sets the signals that bring up the cover.
 */
#include <kuv/pieces/context_menu.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/core/node_handler.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/layout/wrapper_layouts.hpp>
#include <kuv/menu/tree_ops.hpp>
#include <kuv/pieces/cover.hpp>
#include <kuv/pieces/dynamic.hpp>
#include <kuv/pieces/menu_rows.hpp>
#include <kuv/reactive/owner.hpp>

#include "../decorators/inner_node.hpp"

#include <utility>

namespace kuv {

namespace {

// The owner of the last menu built: its handlers live until the next request.
struct MenuBuild {
    std::shared_ptr<const ContextMenuBuilder> builder;
    Owner mount_owner;
    std::optional<Owner> menu_owner;

    MenuModel build(double x, double y) {
        // The previous menu's owner is disposed before the builder runs, so handlers of two menus
        // never exist side by side. The slot is emptied first and holds no disposed owner if the
        // builder throws.
        if (auto previous = std::exchange(menu_owner, std::nullopt)) dispose_owner(*previous);
        const Owner owner = create_child_owner(mount_owner);
        // The scoped registration attaches to the current owner, so the entries must be made
        // inside with_owner.
        MenuModel entries = with_owner(owner, [&] { return menu_entries_scoped((*builder)(x, y)); });
        menu_owner = owner;
        return entries;
    }
};

// What the popup shows: the entries of the last request that had any.
struct PopupMenu {
    MenuModel entries;
    ev::Point anchor;
};

void prepare_popup(NodeId host, NodeId node, const std::shared_ptr<MenuBuild>& menus) {
    const auto open = create_signal(current_owner(), false);
    const PresentedSignal popup = create_signal(current_owner(), std::optional<std::string>());
    auto shown = std::make_shared<PopupMenu>();
    attach_node_handler(node, [menus, shown, open, popup](const Event& event) {
        const auto* request = event.get<ev::ContextMenuRequested>();
        if (!request) return;
        MenuModel entries = menus->build(request->at.x, request->at.y);
        // No entries, no popup: the stored entries and both signals stay as they are.
        if (entries.empty()) return;
        *shown = {std::move(entries), request->origin};
        // Set after the entries are stored, because the cover reads them when it renders. Nothing
        // here sets `open` back to false, so later requests work through `popup` alone.
        open.set(true);
        popup.set("menu");
    });
    // The cover is mounted at the first request and then stays, hidden
    // while no menu is open.
    auto popup_cover = [shown, popup] {
        CoverSettings settings(popup, [shown, popup](const std::string&) {
            return erase(Piece<MenuPopover>(render_menu(shown->entries, popup, shown->anchor.x, shown->anchor.y)));
        });
        // A colour of all zeros is fully transparent, so the page behind the menu is not dimmed.
        settings.backdrop = std::make_shared<const CoverBackdrop>([](const std::string&) {
            return Color::literal(Rgba{0, 0, 0, 0});
        });
        return erase(Cover{std::move(settings)});
    };
    mount_piece(dynamic([open] { return open.get(); }, std::move(popup_cover)), host);
}

} // namespace

MenuModel menu_entries_scoped(const std::vector<PieceMenuItem>& items) {
    return menu_entries_from_items(items, [](menu::ActionHandler handler) {
        return menu::register_handler_scoped(std::move(handler));
    });
}

NodeId mount_context_menu(AnyPieceBox inner, std::shared_ptr<const ContextMenuBuilder> builder, NodeId host) {
    const NodeId node = std::move(*inner).mount(host);
    auto menus = std::make_shared<MenuBuild>(MenuBuild{std::move(builder), current_owner(), std::nullopt});
    // Ends the handlers of the last menu together with the mount; the exchange leaves nothing to
    // dispose twice.
    on_cleanup(current_owner(), [menus] {
        if (auto last = std::exchange(menus->menu_owner, std::nullopt)) dispose_owner(*last);
    });
    tree::context_menu_fn(node, std::make_shared<const MenuBuilder>([menus](ev::Point at) { return menus->build(at.x, at.y); }));
    prepare_popup(host, node, menus);
    return node;
}

std::unique_ptr<Wrapper> context_menu(ContextMenuBuilder builder) {
    // Shared because the wrapper's function and the menus it mounts all hold the same builder.
    auto shared = std::make_shared<const ContextMenuBuilder>(std::move(builder));
    return work_wrapper([shared](NodeId parent, AnyPieceBox inner) {
        const NodeId host = create_layout_child(parent, std::make_shared<ContextMenuLayout>());
        const NodeId node = mount_context_menu(std::move(inner), shared, host);
        // Copied only once the inner piece is mounted, as the flag comes from its node.
        tree::copy_flag_from(host, node);
        return node;
    });
}

} // namespace kuv
