// A split navigation host's columns as its GTK widget shows them: folded by
// the host's width through the rule both trees share, the sidebar hidden by
// its toggle, and the column the user went to last in front.
#include <kuv/tree/testing/headless_tree.hpp>

namespace kuv::testing {
namespace {

NavPane pane_of(const HeadlessTree::Node& page) {
    const auto* props = page.props.get<NavPageProps>();
    return props ? props->pane : NavPane::Detail;
}

} // namespace

void HeadlessTree::fold_split(Node& host, double width) {
    const auto* props = host.props.get<NavProps>();
    if (!host.split || !props || width <= 0) return;
    SplitView& view = *host.split;
    const SplitFold fold = split_fold_at(view.fold, width, least_split_widths(*props, view.content_shown));
    if (fold == view.fold) return;
    view.fold = fold;
    if (fold == SplitFold::Wide) view.front = NavPane::Content;
}

bool HeadlessTree::in_folded_pane(const Node& node) {
    if (node.kind != "kuv.nav_page" || !node.parent) return false;
    const Node* host = live(*node.parent);
    return host && host->split && !pane_shown(visible_panes(*host->split), pane_of(node));
}

// As the host hears a row picked inside one of its columns: the sidebar
// shown alone leads on to the content column, the content column to the
// detail.
void HeadlessTree::picked_in_pane(NodeId node_id) {
    for (Node* at = live(node_id); at && at->parent; at = live(*at->parent)) {
        Node* host = live(*at->parent);
        if (at->kind != "kuv.nav_page" || !host || !host->split) continue;
        SplitView& view = *host->split;
        const NavPane pane = pane_of(*at);
        if (pane == NavPane::Content) view.front = NavPane::Detail;
        else if (pane == NavPane::Sidebar && view.front == NavPane::Sidebar) view.front = NavPane::Content;
        return;
    }
}

} // namespace kuv::testing
