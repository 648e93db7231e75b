// A route-driven stack of pages: a root page that always exists and, above
// it, the pages held in a signal the stack's user owns. Writing a longer
// list pushes pages, a shorter one pops them; back gestures, system back
// requests and routes write the same signal. The stack is a route host (one
// segment per pushed page) and, given a state id, saves its page list as a
// route text and restores it at the next mount.
//
//   auto stack = kuv::NavStack<SettingsPage>(pages, kuv::erase(settings_root()))
//                    .title("Settings")
//                    .page_view([](const SettingsPage& page) { return page_content(page); })
//                    .state_id("settings");
//   kuv::mount_piece(kuv::Piece(std::move(stack)), parent);
//
// A page with unsaved edits can take over the back step: the interceptor
// hears every back request (back button, Escape, system back) with the pop
// action, and answers true to keep the page, perhaps popping it later:
//
//   std::move(stack).on_back([=](kuv::NavPopAction pop) { return confirm_discard(pop); });
//
// While it is set and a page is pushed, the node's own back step is locked,
// so the toolkit asks instead of leaving the page.
//
// Inside the page of another navigation piece that pushes (a sidebar in the
// stack mode, another stack's page) the stack attaches and pushes its pages
// onto that piece's "kuv.nav" node; elsewhere it creates a node of its own,
// in the stack style unless `nodes` says how.
#pragma once

#include <kuv/core/node_handler.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/spec/navigation_props.hpp>
#include <kuv/nav/nav_store.hpp>
#include <kuv/pieces/nav_host.hpp>
#include <kuv/pieces/nav_pages.hpp>
#include <kuv/pieces/nav_scope.hpp>
#include <kuv/pieces/nav_selection.hpp>
#include <kuv/pieces/toolbar.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/reactive/tracking.hpp>

#include <algorithm>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kuv {

// What a page value of a stack supplies: its route segment, its making from
// a segment (which may refuse it) and its title.
template <class P>
concept StackPage = std::copyable<P> && std::equality_comparable<P> &&
                    requires(const P& page, std::string_view segment) {
                        { page.segment() } -> std::convertible_to<std::string>;
                        { page.title() } -> std::convertible_to<std::string>;
                        { P::from_segment(segment) } -> std::same_as<std::optional<P>>;
                    };

// Creates a standalone stack's own "kuv.nav" node (a navigation view that
// pushes and pops) under the parent.
using NavNodeCreator =
    std::function<NodeId(NodeId parent, const std::string& title, const std::shared_ptr<NavPageMap>& page_map)>;

namespace nav_stack {
// Build-scope flags of the content of a stack's pages.
inline constexpr std::uint8_t page_scope_flags = 3;
// The page list as it is saved: the segments joined as a route.
std::string saved_text(const std::vector<std::string>& segments);
// The segments saved under the id; none while a launch deep link is pending.
std::optional<std::vector<std::string>> saved_segments(std::string_view state_id);
// Whether a stack mounted now pushes onto the innermost scope.
std::optional<NavScope> scope_to_attach();
// The nodes a standalone stack makes unless told otherwise: a "kuv.nav"
// node in the stack style, and pages sized by it.
NodeId create_stack_node(NodeId parent, const std::string& title, const std::shared_ptr<NavPageMap>& page_map);
NodeId create_stack_page(NodeId nav, const NavPageRequest& request, const std::shared_ptr<NavPageMap>& page_map);
// The toolbar gate of the build scope being built in; none outside one.
ToolbarGate enclosing_toolbar_gate();
// Open while the stack shows the page at `level` (0: the root page) and
// `outer`, when given, is open: the toolbars a page's content mounts show
// with that page alone.
ToolbarGate depth_gate(Signal<std::uint64_t> depth, std::uint64_t level, ToolbarGate outer);
} // namespace nav_stack

// Removes the top page of a stack.
using NavPopAction = std::shared_ptr<const std::function<void()>>;
// Answers true when it takes the back request over.
using NavBackInterceptor = std::shared_ptr<const std::function<bool(NavPopAction pop)>>;

template <StackPage P>
class NavStack {
public:
    using PageView = std::function<AnyPieceBox(const P&)>;
    using PageFlag = std::function<bool(const std::optional<P>&)>;

    NavStack(Signal<std::vector<P>> pages, AnyPieceBox root) : m_pages(pages), m_root(std::move(root)) {}

    NavStack title(Text text) && {
        m_title = std::move(text);
        return std::move(*this);
    }
    NavStack page_view(PageView view) && {
        m_page_view = std::move(view);
        return std::move(*this);
    }
    NavStack state_id(std::string id) && {
        m_state_id = std::move(id);
        return std::move(*this);
    }
    // The declared flag of each page: none for the root page.
    NavStack page_flag(PageFlag flag) && {
        m_page_flag = std::move(flag);
        return std::move(*this);
    }
    NavStack on_back(std::function<bool(NavPopAction pop)> interceptor) && {
        m_on_back = std::make_shared<const std::function<bool(NavPopAction)>>(std::move(interceptor));
        return std::move(*this);
    }
    // Where the stack stands among covers, for its route host.
    NavStack slot(NavSlot slot) && {
        m_slot = std::move(slot);
        return std::move(*this);
    }
    // One more list of items for the stack's own bar: on its root page, or
    // in the window when it pushes onto another piece's node. They show
    // whichever page is on top.
    NavStack toolbar(ToolbarSource items) && {
        m_toolbar.push_back(std::move(items));
        return std::move(*this);
    }
    // How the stack's nodes are made.
    NavStack nodes(NavNodeCreator nav_node, NavPageCreator page) && {
        m_create_nav_node = std::move(nav_node);
        m_create_page = std::move(page);
        return std::move(*this);
    }

    // The "kuv.nav" node (standalone) or the root content's node (attached).
    NodeId mount(NodeId parent) &&;

private:
    struct MountedPage {
        P page;
        Owner owner;
        NodeId node;
    };
    // What the stack's closures and effects share.
    struct State {
        Signal<std::vector<P>> pages;
        Signal<std::uint64_t> depth;
        NavScope scope;
        Owner owner;
        NodeId window;             // whose build scope page content is built in
        ToolbarGate outer_gate;    // of the build scope the stack was mounted in
        PageView page_view;
        PageFlag page_flag;
        NavPageCreator create_page;
        std::vector<MountedPage> mounted;
        std::uint64_t suppressed_pops = 0;
        NavBackAction page_back_action;
        std::optional<std::vector<P>> shown;  // the list of the last page diff
        NavBackInterceptor on_back;
        NavPopAction pop_action;
        bool holds_back_lock = false;

        void pop() const {
            if (pages.get_untracked().empty()) return;
            pages.update([](std::vector<P>& list) { list.pop_back(); });
        }
        // The user's back step: the interceptor may keep the page.
        void request_back() const {
            if (pages.get_untracked().empty()) return;
            if (on_back && (*on_back)(pop_action)) return;
            pop();
        }
        // With an interceptor, the node's back step is locked while a page
        // is pushed, so that the toolkit asks before it leaves one.
        void follow_back_lock(HoldChange change) {
            const bool hold = change == HoldChange::Raise;
            if (!on_back || holds_back_lock == hold) return;
            holds_back_lock = hold;
            adjust_back_lock(scope.node, *scope.hold_count, change);
        }
        // Closes the top page; the native view may have removed it already.
        void close_top() {
            const MountedPage top = mounted.back();
            mounted.pop_back();
            if (suppressed_pops > 0) {
                --suppressed_pops;
            } else {
                tree::send(scope.node, NavCommand{nav_command::Pop{}});
            }
            dispose_owner(top.owner);
            static_cast<NavPageMap*>(scope.page_map.get())->erase(top.node);
            tree::detach(top.node);
            if (!scope.back_actions->empty()) scope.back_actions->pop_back();
        }
    };

    static void diff_pages(const std::shared_ptr<State>& state, const std::vector<P>& list);
    static void open_page(const std::shared_ptr<State>& state, const P& page, std::uint64_t level);
    static NavHost make_host(const std::shared_ptr<State>& state, NavSlot slot);

    Signal<std::vector<P>> m_pages;
    AnyPieceBox m_root;
    Text m_title{std::string()};
    PageView m_page_view = [](const P&) { return nav_sidebar::empty_view(); };
    PageFlag m_page_flag = [](const std::optional<P>&) { return false; };
    std::optional<std::string> m_state_id;
    std::optional<NavSlot> m_slot;  // the enclosing cover's unless given
    NavBackInterceptor m_on_back;
    std::vector<ToolbarSource> m_toolbar;
    NavNodeCreator m_create_nav_node = nav_stack::create_stack_node;
    NavPageCreator m_create_page = nav_stack::create_stack_page;
};

template <StackPage P>
void NavStack<P>::open_page(const std::shared_ptr<State>& state, const P& page, std::uint64_t level) {
    const NavPageRequest request{std::string(page.title()), state->page_flag(page), 2};
    const Owner page_owner = with_owner(state->owner, [] { return create_owner(); });
    const auto page_map = std::static_pointer_cast<NavPageMap>(state->scope.page_map);
    // The node belongs to the page's owner, so a popped page is released with it.
    const NodeId node = with_owner(page_owner, [&] {
        const NodeId created = state->create_page(state->scope.node, request, page_map);
        nav_scope::mount_in(state->scope, state->page_view(page), created,
                            {created, nav_stack::page_scope_flags, state->window,
                             nav_stack::depth_gate(state->depth, level, state->outer_gate)});
        return created;
    });
    tree::send(state->scope.node, NavCommand{nav_command::PagePushed{request.title, request.declared}});
    state->scope.back_actions->push_back(state->page_back_action);
    state->mounted.push_back(MountedPage{page, page_owner, node});
}

template <StackPage P>
void NavStack<P>::diff_pages(const std::shared_ptr<State>& state, const std::vector<P>& list) {
    std::size_t common = 0;
    while (common < state->mounted.size() && common < list.size() && state->mounted[common].page == list[common]) {
        ++common;
    }
    while (state->mounted.size() > common) state->close_top();
    for (std::size_t i = common; i < list.size(); ++i) open_page(state, list[i], i + 1);
    state->depth.set(list.size());
    state->follow_back_lock(state->mounted.empty() ? HoldChange::Lower : HoldChange::Raise);
    tree::relayout();
}

template <StackPage P>
NavHost NavStack<P>::make_host(const std::shared_ptr<State>& state, NavSlot slot) {
    NavHost host;
    std::weak_ptr<State> weak = state;
    const Signal<std::vector<P>> pages = state->pages;
    host.navigate = [pages](const std::string& rest) {
        if (!rest.empty() || pages.get_untracked().empty()) return false;
        pages.set({});
        return true;
    };
    host.back = [weak, pages] {
        if (pages.get_untracked().empty()) return false;
        if (const auto alive = weak.lock()) (*alive->page_back_action)(0);
        return true;
    };
    host.current_segment = [pages] {
        const auto list = pages.get_untracked();
        return list.empty() ? std::string() : std::string(list.back().segment());
    };
    host.push = [pages](const std::string& segment) {
        auto page = P::from_segment(segment);
        if (!page) return false;
        pages.update([&](std::vector<P>& list) { list.push_back(std::move(*page)); });
        return true;
    };
    host.path = [pages] {
        std::vector<std::string> segments;
        for (const auto& page : pages.get_untracked()) segments.push_back(std::string(page.segment()));
        return segments;
    };
    place_host(host, slot, nav_watchers::snapshot(), nav_scopes::depth());
    return host;
}

template <StackPage P>
NodeId NavStack<P>::mount(NodeId parent) && {
    const std::string title = m_title.get_untracked();
    auto state = std::make_shared<State>(State{m_pages, Signal<std::uint64_t>(0), {}, current_owner(),
                                               scope::current_node(), nav_stack::enclosing_toolbar_gate(),
                                               std::move(m_page_view), std::move(m_page_flag),
                                               std::move(m_create_page), {}, 0, nullptr, std::nullopt,
                                               std::move(m_on_back), nullptr, false});
    if (m_state_id) {
        if (const auto segments = nav_stack::saved_segments(*m_state_id)) {
            std::vector<P> restored;
            for (const auto& segment : *segments) {
                if (auto page = P::from_segment(segment)) restored.push_back(std::move(*page));
            }
            if (restored.size() == segments->size()) m_pages.set(std::move(restored));
        }
    }

    const auto enclosing = nav_stack::scope_to_attach();
    NodeId result;
    if (enclosing) {
        state->scope = *enclosing;
        result = nav_scope::mount_pushed(state->scope, std::move(m_root), parent);
        for (auto& items : m_toolbar) install_toolbar(ToolbarKey{false, state->window}, std::move(items));
    } else {
        auto page_map = std::make_shared<NavPageMap>();
        const NodeId node = m_create_nav_node(parent, title, page_map);
        state->scope = NavScope{node, page_map, std::make_shared<std::vector<NavBackAction>>(),
                                std::make_shared<bool>(false), std::make_shared<std::uint64_t>(0)};
        const NodeId root_page = state->create_page(node, NavPageRequest{title, state->page_flag(std::nullopt), 2}, page_map);
        nav_scope::mount_in(state->scope, std::move(m_root), root_page,
                            {root_page, nav_stack::page_scope_flags, state->window,
                             nav_stack::depth_gate(state->depth, 0, state->outer_gate)});
        for (auto& items : m_toolbar) install_toolbar(ToolbarKey{true, root_page}, std::move(items));
        result = node;
    }

    std::weak_ptr<State> weak = state;
    state->page_back_action = std::make_shared<const std::function<void(std::uint8_t)>>([weak](std::uint8_t popped) {
        const auto alive = weak.lock();
        if (!alive) return;
        if (!popped) {
            alive->request_back();
            return;
        }
        ++alive->suppressed_pops;
        alive->pop();
    });
    state->pop_action = std::make_shared<const std::function<void()>>([weak] {
        if (const auto alive = weak.lock()) alive->pop();
    });

    create_effect([state] {
        auto list = state->pages.get();
        if (state->shown == list) return;
        untracked([&] { diff_pages(state, list); });
        state->shown = std::move(list);
    });

    auto shown_title = std::make_shared<std::optional<std::optional<std::string>>>();
    create_effect([state, shown_title] {
        const auto list = state->pages.get();
        std::optional<std::string> top;
        if (!list.empty()) top = std::string(list.back().title());
        if (*shown_title == top) return;
        *shown_title = top;
        const auto& actions = *state->scope.back_actions;
        if (!top || actions.empty() || actions.back() != state->page_back_action) return;
        untracked([&] { tree::send(state->scope.node, NavCommand{nav_command::SetTitle{top}}); });
    });

    if (!enclosing && m_title.is_reactive()) {
        auto last = std::make_shared<std::optional<std::pair<std::string, bool>>>();
        create_effect([state, title_text = m_title, last] {
            std::pair<std::string, bool> now{title_text.get(), state->pages.get().empty()};
            if (*last == now) return;
            *last = now;
            if (!now.second) return;
            untracked([&] { tree::send(state->scope.node, NavCommand{nav_command::SetTitle{now.first}}); });
        });
    }

    if (m_state_id) {
        auto saved = std::make_shared<std::optional<std::string>>();
        create_effect([pages = m_pages, id = *m_state_id, saved] {
            std::vector<std::string> segments;
            for (const auto& page : pages.get()) segments.push_back(std::string(page.segment()));
            std::string text = nav_stack::saved_text(segments);
            if (*saved == text) return;
            untracked([&] { NavStateStore::save_state(id, text); });
            *saved = std::move(text);
        });
    }

    if (enclosing) {
        // Holds the state: the effects that shared it are gone by now.
        on_cleanup(current_owner(), [state] {
            if (!tree::contains(state->scope.node)) {
                state->mounted.clear();
                return;
            }
            state->follow_back_lock(HoldChange::Lower);
            while (!state->mounted.empty()) state->close_top();
            tree::relayout();
        });
    } else {
        attach_navigation_handler(result, state->scope.back_actions);
    }

    const std::uint64_t host = nav::register_host(make_host(state, m_slot.value_or(enclosing_slot())));
    on_cleanup(current_owner(), [host] { nav::release_host(host); });
    return result;
}

} // namespace kuv
