// A navigation stack as the desktop tree shows it: every page attached to
// the host is pushed on top and shown; the framework pops the top page, or
// the user goes back from it unless the back step is locked. A pushed
// page shows its title in its header, which the framework can retitle for
// the page on top; the first page has no header.
#include <kuv/core/event.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <algorithm>

namespace kuv::testing {

void HeadlessTree::StackPages::show(const NavCommand& command) {
    // The host always shows a page: the last is never popped.
    if (std::holds_alternative<nav_command::Pop>(command) && pages.size() >= 2) pages.pop_back();
    if (const auto* lock = std::get_if<nav_command::LockBack>(&command)) back_locked = lock->locked;
}

void HeadlessTree::title_top_page(const StackPages& stack, const nav_command::SetTitle& title) {
    Node* top = stack.pages.empty() ? nullptr : live(stack.pages.back());
    auto* page = top ? top->props.get<NavPageProps>() : nullptr;
    if (page && title.title) page->title = *title.title;
}

std::optional<std::string> HeadlessTree::shown_stack_title(const StackPages& stack) {
    const Node* top = stack.pages.size() >= 2 ? live(stack.pages.back()) : nullptr;
    const auto* page = top ? top->props.get<NavPageProps>() : nullptr;
    return page ? std::optional(page->title) : std::nullopt;
}

void HeadlessTree::push_stack_page(NodeId parent, NodeId child) {
    if (Node* host = live(parent); host && host->stack) host->stack->pages.push_back(child);
}

// The first page is the host's own content and goes with its node; a
// pushed page stays shown until it is popped.
void HeadlessTree::leave_stack(NodeId node) {
    const auto parent = m_nodes.parent_of(node);
    Node* host = parent ? live(*parent) : nullptr;
    if (!host || !host->stack || host->stack->pages.empty() || host->stack->pages.front() != node) return;
    host->stack->pages.erase(host->stack->pages.begin());
}

bool HeadlessTree::below_top_of_stack(NodeId node_id, const Node& node) {
    const Node* host = node.parent ? live(*node.parent) : nullptr;
    return host && host->stack && !host->stack->pages.empty() && host->stack->pages.back() != node_id;
}

void HeadlessTree::go_back(NodeId host) {
    Node* found = live(host);
    if (!found || !found->stack || found->stack->pages.size() < 2) return;
    if (found->stack->back_locked) {
        inject(host, ev::DismissRequested{ev::DismissReason::BackRequest});
        return;
    }
    found->stack->pages.pop_back();
    inject(host, ev::DismissRequested{ev::DismissReason::AlreadyPopped});
}

} // namespace kuv::testing
