// A split navigation host's columns as its GTK widget shows them: folded by
// the host's width through the rule both trees share, the sidebar hidden by
// its toggle, and the column the user went to last in front.
#include <kuv/core/pump.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <algorithm>
#include <array>

namespace kuv::testing {
namespace {

NavPane pane_of(const HeadlessTree::Node& page) {
    const auto* props = page.props.get<NavPageProps>();
    return props ? props->pane : NavPane::Detail;
}

// The widths GTK's two panes give the columns shown, side by side with a
// divider between each two: the sidebar its own width, the content column
// its own unless the detail's minimum pushes it in, the detail the rest;
// a column shown alone has the whole width.
std::array<double, 3> column_widths(const PaneVisibility& shown, const NavProps& props, double width) {
    std::array<double, 3> widths{};
    double inner = width;
    if (shown.sidebar && (shown.content || shown.detail)) {
        widths[0] = split_first_sidebar_width(props);
        inner = std::max(width - widths[0] - split_divider_width, 0.0);
    } else if (shown.sidebar) {
        widths[0] = width;
    }
    if (shown.content && shown.detail) {
        const double room = inner - split_divider_width - split_detail_minimum_width;
        widths[1] = std::max(std::min(props.list_column_width.value_or(split_content_column_limit), room),
                             split_content_minimum(props));
        widths[2] = std::max(inner - widths[1] - split_divider_width, 0.0);
    } else {
        widths[1] = shown.content ? inner : 0;
        widths[2] = shown.detail ? inner : 0;
    }
    return widths;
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

// Each page of a column shown hears its column's size when it changes, as
// GTK's cell around it tells it.
void HeadlessTree::size_split_pages(const Node& host) {
    const auto* props = host.props.get<NavProps>();
    if (!host.split || !props || !host.frame) return;
    const auto widths = column_widths(visible_panes(*host.split), *props, host.frame->width);
    for (const NodeId child : host.children) {
        const Node* page = live(child);
        if (!page || page->kind != "kuv.nav_page") continue;
        const double width = widths[static_cast<std::size_t>(pane_of(*page))];
        const Size size{width, host.frame->height};
        if (width <= 0 || (page->frame && page->frame->width == size.width && page->frame->height == size.height)) continue;
        post_event(child, ev::Resized{size.width, size.height});
    }
}

bool HeadlessTree::in_folded_pane(const Node& node) {
    if (node.kind != "kuv.nav_page" || !node.parent) return false;
    const Node* host = live(*node.parent);
    return host && host->split && !pane_shown(visible_panes(*host->split), pane_of(node));
}

// The split host and the column the node stands in, if any.
std::optional<std::pair<HeadlessTree::Node*, NavPane>> HeadlessTree::split_column_of(NodeId node_id) {
    for (Node* at = live(node_id); at && at->parent; at = live(*at->parent)) {
        Node* host = live(*at->parent);
        if (at->kind == "kuv.nav_page" && host && host->split) return std::pair(host, pane_of(*at));
    }
    return std::nullopt;
}

// As the host hears a row picked inside one of its columns: the sidebar
// shown alone leads on to the content column, the content column to the
// detail.
void HeadlessTree::picked_in_pane(NodeId node_id) {
    const auto column = split_column_of(node_id);
    if (!column) return;
    const auto [host, pane] = *column;
    SplitView& view = *host->split;
    if (pane == NavPane::Content) view.front = NavPane::Detail;
    else if (pane == NavPane::Sidebar && view.front == NavPane::Sidebar) view.front = NavPane::Content;
    size_split_pages(*host);
}

// As the host hears the keyboard go into its detail: a detail shown
// nowhere comes to the front.
void HeadlessTree::focused_in_pane(NodeId node_id) {
    const auto column = split_column_of(node_id);
    if (!column || column->second != NavPane::Detail) return;
    column->first->split->front = NavPane::Detail;
    size_split_pages(*column->first);
}

} // namespace kuv::testing
