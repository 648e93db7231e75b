/*
 * Shows one destination page over a root content, driven by the `presented` binding. mount creates
 * a navigation node with its own root page, while mount_attached puts the root content into an
 * existing navigation scope; both then hand the piece to setup. The state made there is shared by
 * an effect that opens and closes the page, an effect that sends the title, and a cleanup that
 * closes a page still open. The back action and the host do not close the page themselves: they
 * write false to `presented` and leave the closing to the effect.
 */
#include <kuv/pieces/nav_page.hpp>

#include "nav_pages.hpp"

#include <kuv/core/node_handler.hpp>
#include <kuv/pieces/nav_pages.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/tracking.hpp>

namespace kuv {

// Named rather than anonymous: the set-up's templates capture these types.
namespace nav_page_detail {

// Build-scope flags of the root content, and of the page's content.
constexpr std::uint8_t root_scope_flags = 2;
constexpr std::uint8_t page_scope_flags = 3;

// Open while no page is open over the root content, within the gate of the
// scope the piece is mounted in: `presented` is the gate's veto.
inline NavGate root_toolbar_gate(const Binding<bool>& presented) {
    const NavGate page_open = std::make_shared<const std::function<bool()>>([presented] { return presented.read(); });
    return scoped_gate(make_gate(
        {.allowed = std::nullopt, .state = std::nullopt, .veto = Signal<std::optional<NavGate>>(page_open)}));
}

// The root content as a piece: the closure builds and mounts it.
struct RootPiece final : AnyPiece {
    std::function<NodeId(NodeId)> build;
    NodeId mount(NodeId parent) && override { return build(parent); }
};

inline AnyPieceBox root_piece(std::function<NodeId(NodeId)> build) {
    auto piece = std::make_unique<RootPiece>();
    piece->build = std::move(build);
    return piece;
}

// What the set-up of a navigation page shares with its effects and actions.
template <NavKey K>
struct NavPageState {
    NavPage<K> piece;
    NavScope scope;
    Owner owner;
    // The build scope the page's content is built in: the window and the
    // gate of the scope the piece was mounted in.
    NodeId window;
    ToolbarGate outer_gate;
    // Set as the last step of open and emptied first thing in close, so it tells whether there is
    // a page to release.
    std::optional<OpenPage> open_page;
    // Pops reported through the back action that close has yet to account for. With popped = 1 the
    // count goes from 0 to 1, and the close that follows takes it back to 0 without sending a Pop
    // of its own.
    std::uint64_t pending_pops = 0;
    NavBackAction back_action;

    // An open page's own title wins, then the root's reactive title, then the plain one; an open
    // page without a title keeps the root's. With `tracked` set, the reads subscribe the calling
    // effect to the binding and to the text it resolves.
    std::string shown_title(bool tracked) const {
        const auto resolve = [&](const Text& text) { return tracked ? text.get() : text.get_untracked(); };
        const bool open = tracked ? piece.presented.read() : piece.presented.read_untracked();
        if (open && piece.page_title) return resolve(*piece.page_title);
        if (piece.title_text) return resolve(*piece.title_text);
        return piece.title;
    }

    void open() {
        const std::string text = piece.key.value_or("");
        const NavPageRequest request{piece.page_title ? piece.page_title->get_untracked() : piece.title,
                                     nav_sidebar::is_gated(*piece.entries, text), 2};
        // Created under the owner kept from the set-up, not under whichever owner is current when
        // the effect calls open.
        const Owner page_owner = with_owner(owner, [] { return create_owner(); });
        const auto page_map = std::static_pointer_cast<NavPageMap>(scope.page_map);
        // The node belongs to the page's owner, so a closed page is released with it.
        const NodeId node = with_owner(page_owner, [&] {
            const NodeId created = piece.create_page(scope.node, request, page_map);
            // Paired with the drop in close: one entry is added per opened page, in the list
            // shared by the whole navigation scope.
            scope.back_actions->push_back(back_action);
            nav_scope::mount_in(scope, nav_sidebar::destination_view(*piece.entries, K(text)), created,
                                {created, page_scope_flags, window, outer_gate});
            return created;
        });
        // Sent only after the content is mounted, so the page is complete when the navigation node
        // learns of it.
        tree::send(scope.node, nav_command::PagePushed{request.title, request.declared});
        tree::relayout();
        open_page = OpenPage{text, page_owner, node};
    }

    // `in_tree`: the navigation node still exists, so the page leaves it.
    void close(bool in_tree) {
        if (!open_page) return;
        // Emptied before anything is disposed, so a close reached again during the disposal
        // returns at the check above.
        const OpenPage page = *std::exchange(open_page, std::nullopt);
        dispose_owner(page.owner);
        if (!in_tree) return;
        if (pending_pops > 0) {
            --pending_pops;
        } else {
            tree::send(scope.node, nav_command::Pop{});
        }
        nav_sidebar::pages::drop_last_back_action(*scope.back_actions);
        nav_sidebar::pages::release_page(*std::static_pointer_cast<NavPageMap>(scope.page_map), page);
    }
};

// Lets navigation from outside close the page but not open one: push is refused and the path is
// empty. navigate accepts only an empty rest, so a rest of "a" returns false and leaves the page
// open. The closures capture the binding alone, so a registered host does not keep the state
// alive.
template <NavKey K>
NavHost page_host(const std::shared_ptr<NavPageState<K>>& state) {
    NavHost host;
    const Binding<bool> presented = state->piece.presented;
    const auto close = [presented] {
        if (!presented.read_untracked()) return false;
        presented.write(false);
        return true;
    };
    host.navigate = [close](const std::string& rest) { return rest.empty() && close(); };
    host.back = close;
    host.current_segment = [] { return std::string(); };
    host.push = [](const std::string&) { return false; };
    host.path = [] { return std::vector<std::string>(); };
    place_host(host, state->piece.slot.value_or(enclosing_slot()), nav_watchers::snapshot(), nav_scopes::depth());
    return host;
}

template <NavKey K>
void setup(NavPage<K> piece, NavScope scope) {
    auto state = std::make_shared<NavPageState<K>>(NavPageState<K>{std::move(piece), std::move(scope), current_owner(),
                                                                   kuv::scope::current_node(),
                                                                   nav_stack::enclosing_toolbar_gate(), std::nullopt,
                                                                   0, nullptr});
    // The state owns the back action, so a strong capture here would form a cycle and neither
    // would be freed.
    std::weak_ptr<NavPageState<K>> weak = state;
    state->back_action = std::make_shared<const std::function<void(std::uint8_t)>>([weak](std::uint8_t popped) {
        const auto alive = weak.lock();
        if (!alive) return;
        if (popped) ++alive->pending_pops;
        alive->piece.presented.write(false);
    });

    // Empty at first and so equal to neither value: the first run always acts, and a binding that
    // is already true opens the page during set-up.
    auto was_shown = std::make_shared<std::optional<bool>>();
    create_effect([state, was_shown] {
        const bool shown = state->piece.presented.read();
        if (*was_shown == shown) return;
        *was_shown = shown;
        // Building or disposing a page may read other signals; untracked keeps this effect
        // dependent on `presented` alone.
        untracked([&] {
            if (shown && !state->open_page) state->open();
            if (!shown) state->close(true);
        });
    });

    // Seeded with the current title, so the effect sends a command only once the title differs
    // from it.
    auto last_title = std::make_shared<std::string>(state->shown_title(false));
    create_effect([state, last_title] {
        std::string title = state->shown_title(true);
        if (*last_title == title) return;
        untracked([&] { tree::send(state->scope.node, nav_command::SetTitle{title}); });
        *last_title = std::move(title);
    });

    const std::uint64_t host = nav::register_host(page_host(state));
    on_cleanup(current_owner(), [host] { nav::release_host(host); });
    // Holds the state: the effects that shared it are gone by now.
    on_cleanup(current_owner(), [state] { state->close(tree::node_kind(state->scope.node).has_value()); });
}

} // namespace nav_page_detail

using nav_page_detail::root_piece;
using nav_page_detail::root_scope_flags;
using nav_page_detail::root_toolbar_gate;
using nav_page_detail::setup;

template <NavKey K>
NodeId NavPage<K>::mount(NodeId parent) && {
    auto page_map = std::make_shared<NavPageMap>();
    const NodeId node = create_nav_node(parent, title, page_map);
    NavScope own{node, page_map, std::make_shared<std::vector<NavBackAction>>(), std::make_shared<bool>(false),
                 std::make_shared<std::uint64_t>(0)};
    const NodeId root_page = create_page(node, NavPageRequest{title, false, 2}, page_map);

    nav_scope::mount_in(own, root_piece(root), root_page,
                        {root_page, root_scope_flags, kuv::scope::current_node(), root_toolbar_gate(presented)});
    for (auto& items : toolbar) install_toolbar(ToolbarKey{true, root_page}, std::move(items));

    // Shares the back action list that open fills later. This and the toolbar loop must come
    // before setup, which moves the piece and the scope away.
    attach_navigation_handler(node, own.back_actions);
    setup(std::move(*this), std::move(own));
    return node;
}

// Needs `scope` to hold a value. The enclosing scope supplies the page map and the back actions,
// so no navigation node, root page or handler is created here, and the returned node is that of
// the root content.
template <NavKey K>
NodeId NavPage<K>::mount_attached(NodeId parent) && {
    const NavScope enclosing = scope.value();
    const NodeId window = kuv::scope::current_node();
    const NodeId node = nav_scope::mount_in(enclosing, root_piece(root), parent,
                                            {window, root_scope_flags, window, root_toolbar_gate(presented)});
    setup(std::move(*this), enclosing);
    return node;
}

// The member templates are defined in this source file, so other sources can link only against the
// key types instantiated here.
template struct NavPage<std::string>;
template struct NavPage<std::optional<std::string>>;

} // namespace kuv
